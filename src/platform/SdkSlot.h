#pragma once
#include <atomic>

// Where the station keeps the implementation of a vendor interface: the one installed at start
// (or by a test), otherwise the built-in one for a machine without the vendor library.
template <typename Interface> class SdkSlot {
public:
    explicit SdkSlot(Interface &builtIn) : m_builtIn(builtIn) {}
    Interface &get() const
    {
        Interface *installed = m_installed.load();
        return installed ? *installed : m_builtIn;
    }
    void install(Interface *sdk) { m_installed.store(sdk); }

private:
    Interface &m_builtIn;
    std::atomic<Interface *> m_installed{nullptr};
};
