#pragma once
// The fixture of the tickets printed by the installed LibreOffice: a program folder with the
// template folders in it, a private office that prints into pdf, the sample weighing with a print
// time of its own, and no back office (the clock gives any other print time).
#include <gtest/gtest.h>

#include "OfficeTestSupport.h"
#include "TestFolder.h"
#include "TicketEngine.h"
#include "TicketTestRecords.h"

class TicketOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LibreOfficeInstalled());
        TicketHooks().serverTime = [] { return QString(); };
        rec = SampleWeighing();
        rec.printTime = "2026-12-16 08:40:00";
        pdf = bench.path("ticket.pdf");
        bench.installOffice(pdf);
    }
    void TearDown() override { ResetTicketHooks(); }

    // The line of the PDF text that holds the label.
    static QString line(const QString &text, const QString &label)
    {
        for (const QString &l : text.split('\n'))
            if (l.contains(label))
                return l.simplified();
        return QString();
    }

    ScopedProgramFolder program;
    OfficeTestBench bench;
    ScopedTicketFolders folders{program.file("Excel")};
    TPWBaseWeight rec;
    QString pdf;
};
