/*
 * Converts between Qt strings and GBK bytes through iconv, with UTF-8 as the form in between. Both
 * encode and decode run through convert, which replaces what it cannot convert and goes on. The
 * byte counting, cutting and checking functions are built on those two, so they share the same
 * replacement rules. The converters belong to the calling thread, so calls on different threads
 * share no conversion state.
 */
#include "Gbk.h"

#include <QList>

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {
// One converter per direction and thread, opened at its first use: opening one costs more
// than converting a log line. A handle is not shared between threads.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        // A failed iconv_open leaves the value -1, which must not be closed.
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // The handle in its initial shift state.
    iconv_t reset()
    {
        // Null buffers make iconv drop any state left by an earlier conversion that stopped
        // midway.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

QByteArray convert(const QByteArray &in, bool toGbk)
{
    if (in.isEmpty())
        return {};
    // Both encodings keep ASCII as it is.
    if (Gbk::isAscii(in))
        return in;
    thread_local Converter toGbkConverter("GBK", "UTF-8");
    thread_local Converter fromGbkConverter("UTF-8", "GBK");
    Converter &converter = toGbk ? toGbkConverter : fromGbkConverter;
    // Without a converter, non-ASCII input gives an empty result, while pure ASCII has already
    // been returned above.
    if (!converter.valid())
        return {};
    iconv_t cd = converter.reset();
    // The largest growth is one bad GBK byte becoming the 3 bytes of U+FFFD, so 4 per input byte
    // is enough.
    std::vector<char> out(static_cast<size_t>(in.size()) * 4 + 16);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    char *outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        // iconv moves both pointers past what it has converted, so after an error inPtr stands at
        // the offending input.
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Replace the offending input: one UTF-8 character, or one byte of GBK.
            size_t skip = 1;
            if (toGbk) {
                unsigned char c = static_cast<unsigned char>(*inPtr);
                // The lead byte gives the character's length, so a 4-byte character such as an
                // emoji becomes one '?', not four. A character cut off at the end is bounded by
                // what is left.
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > inLeft)
                    skip = inLeft;
                if (outLeft < 1)
                    break;
                *outPtr++ = '?';
                --outLeft;
            } else {
                const char repl[] = "\xEF\xBF\xBD"; // U+FFFD
                if (outLeft < 3)
                    break;
                for (int i = 0; i < 3; ++i)
                    *outPtr++ = repl[i];
                outLeft -= 3;
            }
            inPtr += skip;
            inLeft -= skip;
            continue;
        }
        break; // E2BIG cannot happen with the sizes above
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size() - outLeft));
}
} // namespace

namespace Gbk {
bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QByteArray encode(const QString &text)
{
    return convert(text.toUtf8(), true);
}

QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(convert(bytes, false));
}

int byteLength(const QString &text)
{
    return static_cast<int>(encode(text).size());
}

QByteArray cutBytes(const QByteArray &gbk, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (gbk.size() <= maxBytes)
        return gbk;
    int i = 0;
    while (i < gbk.size()) {
        // Walking from the start is what tells lead bytes from trail bytes. For one ASCII byte and
        // two double-byte characters with maxBytes 4, i goes 0, 1, 3 and stops, as 3 + 2 exceeds
        // 4; 3 bytes remain.
        int width = static_cast<unsigned char>(gbk[i]) >= 0x81 ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return gbk.left(i);
}

QString unencodable(const QString &text)
{
    QString out;
    if (decode(encode(text)) == text)
        return out;
    // Whole code points are tested, since half of a surrogate pair would never read back. A real
    // '?' does, so it is not reported.
    for (const uint code : text.toUcs4()) {
        const char32_t u = code;
        const QString c = QString::fromUcs4(&u, 1);
        if (!out.contains(c) && decode(encode(c)) != c)
            out += c;
    }
    return out;
}

QString cutToBytes(const QString &text, int maxBytes)
{
    // The result is read back from GBK, so characters GBK cannot hold appear in it as '?', each
    // counted as one byte.
    return decode(cutBytes(encode(text), maxBytes));
}
} // namespace Gbk
