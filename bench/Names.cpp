/*
 * Makes names from fixed pieces and writes them out as people files. The last names are built once
 * by joining each head, middle and tail, with a running number deciding which get an accent or a
 * second word. writePeopleFile then draws from both lists with a fixed-seed generator, so the
 * order of the pieces and of the draws decides every byte of the file.
 */
#include "Names.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

// Plain syllables; the accented names take one letter of a plain one.
const char *const kHeads[] = {"Gar", "Lop", "Mar", "Gom", "Per", "San", "Diaz", "Ru",  "Her", "Jim", "Mun", "Alv",
                              "Rom", "Nav", "Ort", "Cas", "Ver", "Zub", "Iba",  "Ben", "Fer", "Qui", "Ur",  "Bra",
                              "Del", "Esc", "Fig", "Gal", "Lu",  "Mol", "Pal", "Sal", "Ter", "Val", "Bal", "Cor",
                              "Dom", "Gon", "Hur", "Leo"};
const char *const kMiddles[] = {"", "ci", "ra", "no", "ne", "li", "me", "ta", "vi", "dri", "gue", "lo", "sa", "ri",
                                "mo", "ga"};
const char *const kTails[] = {"a",   "ez",  "dez", "ino", "os", "on", "illa", "uz", "al",  "ero",
                              "iz",  "ana", "es",  "ado", "ito", "oso", "ales", "eda", "ias", "ueta"};

// The accented form of a name: an N turned into Ñ when asked and it has
// one, else its last vowel but one with an acute accent ("Garcia" gives
// "García", "Lopez" "López").
std::string accented(const std::string &plain, bool enye)
{
    // Only a small n counts, so the capital of "Nav" stays; a name without one falls through to
    // the vowels.
    if (enye) {
        if (const std::size_t n = plain.find('n'); n != std::string::npos)
            return plain.substr(0, n) + "ñ" + plain.substr(n + 1);
    }
    static const struct {
        char letter;
        const char *utf8;
    } marks[] = {{'a', "á"}, {'e', "é"}, {'i', "í"}, {'o', "ó"}, {'u', "ú"}};
    std::size_t vowels = 0;
    std::size_t last = std::string::npos, before = std::string::npos;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        for (const auto &m : marks) {
            if (plain[i] == m.letter) {
                // Keeps the last two vowels seen: "Garos" ends with before at the a and last at
                // the o, which gives "Gáros".
                before = last;
                last = i;
                ++vowels;
            }
        }
    }
    const std::size_t at = before != std::string::npos ? before : last;
    if (at == std::string::npos)
        return plain + "é";
    for (const auto &m : marks) {
        if (plain[at] == m.letter)
            return plain.substr(0, at) + m.utf8 + plain.substr(at + 1);
    }
    return plain;
}

std::vector<std::string> makeLastNames()
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    // Counts every combination, repeated names too, so dropping a duplicate does not shift which
    // later names are changed.
    std::size_t n = 0;
    for (const char *h : kHeads)
        for (const char *m : kMiddles)
            for (const char *t : kTails) {
                // For n = 5 this is "Gar", "" and "on"; the second word then comes from head 5,
                // giving "Garon Sanez".
                std::string name = std::string(h) + m + t;
                if (n % 4 == 0)
                    name = accented(name, n % 16 == 0);
                // Every tenth one of two words, as "García Márquez".
                if (n % 10 == 5)
                    name += std::string(" ") + kHeads[n % std::size(kHeads)] + "ez";
                ++n;
                // The set only tells repeats apart; the vector keeps the order of making, which
                // the draws by index depend on.
                if (seen.insert(name).second)
                    out.push_back(name);
            }
    return out;
}

} // namespace

const std::vector<std::string> &lastNames()
{
    // Built on the first call and kept until the program ends, so views into these names stay
    // valid between calls.
    static const std::vector<std::string> names = makeLastNames();
    return names;
}

const std::vector<std::string> &firstNames()
{
    static const std::vector<std::string> names = {
        "Ana",     "Luis",   "Pedro",  "Carmen", "Francisco", "Isabel", "Juan Carlos", "Rosa",   "Manuel", "Dolores",
        "Pilar",   "Antonio", "Elena", "Jorge",  "Lucía",     "Marta",  "José",        "María",  "Ángel",  "Begoña",
        "Íñigo",   "Raúl",   "Sofía",  "Jesús",  "Andrés",    "Inés",   "Óscar",       "Ramón",  "Nuria",  "Pablo",
        "Teresa",  "Víctor", "Alba",   "Diego",  "Julia",     "Sergio", "Paula",       "Adrián", "Noelia", "Rubén"};
    return names;
}

std::size_t accentedCount(const std::vector<std::string> &names)
{
    std::size_t n = 0;
    for (const std::string &name : names) {
        for (const char c : name) {
            // In UTF-8 every byte of a letter beyond ASCII is 0x80 or more. The cast matters where
            // char is signed, and the break counts a name once however many such letters it has.
            if (static_cast<unsigned char>(c) >= 0x80) {
                ++n;
                break;
            }
        }
    }
    return n;
}

void writePeopleFile(const QString &path, long lines, long firstId)
{
    const std::vector<std::string> &lasts = lastNames();
    const std::vector<std::string> &firsts = firstNames();
    std::string bytes;
    bytes.reserve(std::size_t(lines) * 34);
    std::uint64_t seed = 12345;
    auto draw = [&seed](std::size_t m) {
        // The product wraps at 64 bits by design. The low bits of such a generator repeat after
        // short cycles, so the draw uses the top 31; m must not be zero.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::size_t(seed >> 33) % m;
    };
    for (long i = 0; i < lines; ++i) {
        bytes += std::to_string(firstId + i);
        bytes += ';';
        // First name, last name, gender: each draw moves the seed on, so another order would give
        // another file.
        bytes += firsts[draw(firsts.size())];
        bytes += ';';
        bytes += lasts[draw(lasts.size())];
        bytes += ';';
        bytes += draw(2) ? 'F' : 'M';
        bytes += '\n';
    }
    QFile f(path);
    // A short write counts as a failure too, so no bench runs on a cut file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::abort();
}
