// The conversions between Windows-1252 and UTF-8 or Qt's text. Input: any
// bytes, taken once as Windows-1252 text (what a record can hold) and once as
// UTF-8 that another program wrote.
//
// Holds: every text a record can hold goes to UTF-8 and to a QString and
// comes back byte for byte, its UTF-8 well-formed; its upper case is
// Unicode's where the code page has it. UTF-8 is valid exactly when RFC 3629
// says so, and decodes, at any capacity, to each well-formed character's byte
// ("?" where the code page has none) and every other byte as it is, as Qt
// decodes valid UTF-8.

#include "FuzzSupport.h"
#include "Reference.h"

#include "platform/runtime/Cp1252.h"

#include <QString>

#include <cstdint>
#include <string>

namespace {

void roundTrips(std::string_view text)
{
    std::string utf8;
    cp1252::appendUtf8(utf8, text.data(), text.size());
    fuzz::require(utf8 == ref::toUtf8(text), "Windows-1252 goes to UTF-8 character by character",
                  [&] { return fuzz::shown(utf8) + " expected " + fuzz::shown(ref::toUtf8(text)); });
    fuzz::require(ref::validUtf8(utf8), "the UTF-8 made is well-formed");

    std::string back(text.size() + 8, '\0');
    const std::size_t n = cp1252::fromUtf8(utf8, back.data(), text.size());
    fuzz::require(std::string_view(back.data(), n) == text, "Windows-1252 comes back from its UTF-8");
    // A smaller room takes the first characters.
    const std::size_t room = text.size() / 2;
    const std::size_t m = cp1252::fromUtf8(utf8, back.data(), room);
    fuzz::require(std::string_view(back.data(), m) == text.substr(0, room), "a smaller room takes the first bytes");

    const QString q = cp1252::toQString(text.data(), qsizetype(text.size()));
    fuzz::require(q.size() == qsizetype(text.size()), "one QChar per byte");
    for (qsizetype i = 0; i < q.size(); ++i)
        fuzz::require(q[i].unicode() == ref::toUnicode(static_cast<unsigned char>(text[std::size_t(i)])),
                      "a byte is its character");
    fuzz::require(cp1252::fromQString(q) == QByteArray(text.data(), qsizetype(text.size())),
                  "Windows-1252 comes back from its QString");
    fuzz::require(q.toUtf8().toStdString() == utf8, "the QString's UTF-8 is the same");

    const QByteArray upper = cp1252::upper(QByteArray(text.data(), qsizetype(text.size())));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        fuzz::require(static_cast<unsigned char>(upper[qsizetype(i)]) == ref::upper(b),
                      "upper case is Unicode's within the code page", [&] { return fuzz::shown(text.substr(i, 1)); });
    }
}

void decodes(std::string_view utf8)
{
    const bool valid = ref::validUtf8(utf8);
    fuzz::require(cp1252::isValidUtf8(utf8.data(), utf8.size()) == valid, "valid UTF-8 exactly when well-formed",
                  [&] { return fuzz::shown(utf8); });
    const std::string want = ref::toCp1252(utf8);
    std::string out(utf8.size() + 8, '\0');
    const std::size_t n = cp1252::fromUtf8(utf8, out.data(), utf8.size());
    fuzz::require(std::string_view(out.data(), n) == want, "UTF-8 decodes character by character", [&] {
        return fuzz::shown(utf8) + " gave " + fuzz::shown(std::string_view(out.data(), n)) + " expected "
            + fuzz::shown(want);
    });
    for (const std::size_t room : {want.size() / 3, want.size() / 2, want.size() > 0 ? want.size() - 1 : 0}) {
        const std::size_t m = cp1252::fromUtf8(utf8, out.data(), room);
        fuzz::require(std::string_view(out.data(), m) == std::string_view(want).substr(0, room),
                      "a smaller room takes the first characters", [&] { return std::to_string(room); });
    }
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const unsigned char *end = p + utf8.size();
    std::string stepped;
    while (p < end)
        stepped.push_back(char(cp1252::nextFromUtf8(p, end)));
    fuzz::require(stepped == want, "the decoder's steps give the same");
    if (valid) {
        const QString q = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        fuzz::require(cp1252::fromQString(q).toStdString() == want, "valid UTF-8 decodes as Qt decodes it");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    roundTrips(bytes);
    decodes(bytes);
    return 0;
}
