#pragma once
#include "OfficeThread.h"

#include <QDeadlineTimer>

#include <memory>

// The station's warm office for printed tickets. Starting an office is nearly all of a ticket's
// time, and the truck waits for it at the exit; so the station keeps one office running, started
// in the background at console start, and a printed ticket only loads its template, fills it,
// prints and closes its document there. A ticket that comes while the office starts waits for
// that start, not for a second one. One ticket at a time uses it: a ticket that comes while it is
// in use (one that a window message started during another ticket's wait) starts its own office,
// and so do the modes that leave the document to the operator and a station without one.
//
// Like every office it lives on the office thread (OfficeThread.h); a ticket waits for it pumping
// window messages, within the ticket's time limit.

// The factory of the station's office (empty: none, every ticket starts its own).
void InstallTicketOffice(OfficeFactory factory);
// The station's own: LibreOffice without windows on a persistent profile <exe dir>/OfficeProfile
// and a pipe of its own (an office that a crashed station left on that profile is ended first).
OfficeFactory StationTicketOfficeFactory();
// Starts the office in the background when a factory is installed and none runs yet.
void StartTicketOffice();
// Ends the office, the tickets left open for the operator and the office thread (console
// shut-down); waits for a start still under way.
void StopTicketOffice();

// The longest one ticket may take, from its call to its answer: the office's start when it has
// to wait for one, the template, the cells, the printer lookup and the print. A warm ticket takes
// about 0.6 s and one that starts its own office about 2 to 3 s; 30 s is ten times the slowest
// of them, far beyond any slow disk or busy machine, and still short for a driver at the gate.
// Past it the office is ended by its process id and the ticket fails with its text.
int TicketTimeLimitMs();
// Tests shorten it; 0 restores the default.
void SetTicketTimeLimitMs(int ms);

// A ticket's hold on the warm office, whose calls wait up to the ticket's deadline: empty when
// there is none to have (not installed, in use, or it does not start). Throws OfficeTimeout when
// the office's start outlives the deadline.
class TicketOfficeLease {
public:
    explicit TicketOfficeLease(const QDeadlineTimer &deadline);
    ~TicketOfficeLease();
    TicketOfficeLease(const TicketOfficeLease &) = delete;
    TicketOfficeLease &operator=(const TicketOfficeLease &) = delete;

    explicit operator bool() const { return m_app != nullptr; }
    OfficeOnThread &operator*() const { return *m_app; }
    // Ends the office (it went away) and waits for a fresh one; false when none started in time.
    bool restart();
    // Ends the office and starts the next one in the background; the lease is empty afterwards.
    void replaceLater();

private:
    QDeadlineTimer m_deadline;
    std::unique_ptr<OfficeOnThread> m_app;
};
