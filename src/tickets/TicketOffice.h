#pragma once
#include "OfficeAutomation.h"

// The station's warm office for printed tickets. Starting an office is nearly all of a ticket's
// time, and the truck waits for it at the exit; so the station keeps one office running, started
// in the background at console start, and a printed ticket only loads its template, fills it,
// prints and closes its document there. One ticket at a time uses it: a ticket that comes while
// it is in use (or while the station has none) starts its own office as before, and so do the
// modes that leave the document to the operator.

// The factory of the station's office (empty: none, every ticket starts its own).
void InstallTicketOffice(OfficeFactory factory);
// The station's own: LibreOffice without windows on a persistent profile <exe dir>/OfficeProfile
// and a pipe of its own (an office that a crashed station left on that profile is ended first).
OfficeFactory StationTicketOfficeFactory();
// Starts the office in the background when a factory is installed and none runs yet.
void StartTicketOffice();
// Ends the office (console shut-down); waits for a start still under way.
void StopTicketOffice();

// A ticket's hold on the warm office: empty when there is none to have (not installed, in use,
// or it does not start). The office may be replaced while held.
class TicketOfficeLease {
public:
    TicketOfficeLease();
    ~TicketOfficeLease();
    TicketOfficeLease(const TicketOfficeLease &) = delete;
    TicketOfficeLease &operator=(const TicketOfficeLease &) = delete;

    explicit operator bool() const { return m_app != nullptr; }
    OfficeApplication &operator*() const { return *m_app; }
    // Ends the office (dead or hung) and waits for a fresh one; false when none started.
    bool restart();
    // Ends the office and starts the next one in the background; the lease is empty afterwards.
    void replaceLater();

private:
    OfficeApplication *m_app = nullptr;
};
