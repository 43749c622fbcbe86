#pragma once
#include "Printers.h"

#include <condition_variable>
#include <mutex>

// A fixed printer list for tests; the first printer is the default one.
class FixedPrinterList : public KtPrinterList
{
public:
    explicit FixedPrinterList(QStringList printers = {}) : printers(std::move(printers)) {}
    QStringList names() const override { return printers; }
    QString defaultName() const override { return printers.value(0); }
    QStringList printers;
};

// A print system that does not answer: every question waits until the test lets it go.
class SilentPrinterList : public FixedPrinterList
{
public:
    using FixedPrinterList::FixedPrinterList;
    QStringList names() const override
    {
        hold();
        return FixedPrinterList::names();
    }
    QString defaultName() const override
    {
        hold();
        return FixedPrinterList::defaultName();
    }
    int asked() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_asked;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    void hold() const
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_asked;
        m_wake.wait(guard, [this] { return m_released; });
    }
    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    mutable int m_asked = 0;
    bool m_released = false;
};
