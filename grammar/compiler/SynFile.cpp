/*
 * Converts a SynFile to and from two forms, the binary file and the text dump. WriteSyn and
 * ReadSyn mirror each other field by field, and so do DumpSyn and ParseDump, so a change to a
 * record's layout has to be made in all four. The tag of a record decides which of its fields
 * exist in either form. Both readers throw SynError at the first thing that does not fit, and
 * DumpReader holds the cursor and line number for the text side.
 */
#include "grammar/compiler/SynFile.h"

#include <charconv>
#include <sstream>

namespace kvg {

namespace {

// Low byte first, the order in which ReadSyn puts the two bytes together: 0x1234 goes out as 34
// 12.
void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Keeps a string on one line of plain ASCII, in the escapes that DumpReader::Quoted undoes: a line
// feed becomes \x0A. The loop variable is unsigned because a negative char would fall below 32 and
// print with too many hex digits.
std::string Quote(const std::string& s)
{
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            q += buf;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

} // namespace

std::string WriteSyn(const SynFile& f)
{
    std::string out;
    Put16(out, static_cast<unsigned>(f.strings.size()));
    for (const auto& s : f.strings) {
        Put16(out, static_cast<unsigned>(s.size()));
        out += s;
    }
    Put16(out, f.nodeCount);
    for (const auto& r : f.records) {
        out += static_cast<char>(r.tag);
        switch (r.tag) {
        case 1: Put16(out, r.name); Put16(out, r.alt); Put16(out, r.next); break;
        case 2: Put16(out, r.name); Put16(out, r.alt); Put16(out, r.next); Put16(out, r.entry); break;
        case 3: Put16(out, r.name); Put16(out, r.alt); Put16(out, r.next); Put16(out, r.literal); break;
        case 4:
            Put16(out, r.name); Put16(out, r.alt); Put16(out, r.next);
            Put16(out, r.action); Put16(out, r.text);
            out += static_cast<char>(r.ivalue);
            // The count goes first, since nothing else marks where the argument list ends.
            Put16(out, static_cast<unsigned>(r.args.size()));
            for (auto a : r.args) Put16(out, a);
            break;
        case 255: Put16(out, r.node); Put16(out, r.symbol); break;
        default: break; // a stray tag byte stands alone
        }
    }
    if (f.endTag) out += '\0';
    return out;
}

SynFile ReadSyn(const std::string& b)
{
    size_t p = 0;
    auto need = [&](size_t n) {
        // The subtraction cannot wrap: p moves only over bytes already known to exist, so it never
        // exceeds the size.
        if (b.size() - p < n) throw SynError("file ends inside a record at byte " + std::to_string(p));
    };
    auto w = [&]() -> uint16_t {
        need(2);
        // Without the casts a signed char such as 0xFF would be extended to -1 and spoil the other
        // byte.
        uint16_t v = static_cast<uint8_t>(b[p]) | (static_cast<uint8_t>(b[p + 1]) << 8);
        p += 2;
        return v;
    };
    SynFile f;
    uint16_t n = w();
    for (unsigned i = 0; i < n; ++i) {
        uint16_t l = w();
        need(l);
        f.strings.push_back(b.substr(p, l));
        p += l;
    }
    f.nodeCount = w();
    // The default is true, but here the flag has to record what the file holds. A file that simply
    // ends after its last record keeps false, and WriteSyn then adds no tag 0 to it.
    f.endTag = false;
    while (p < b.size()) {
        SynRecord r;
        r.tag = static_cast<uint8_t>(b[p++]);
        if (r.tag == 0) {
            f.endTag = true;
            break;
        }
        switch (r.tag) {
        case 1: r.name = w(); r.alt = w(); r.next = w(); break;
        case 2: r.name = w(); r.alt = w(); r.next = w(); r.entry = w(); break;
        case 3: r.name = w(); r.alt = w(); r.next = w(); r.literal = w(); break;
        case 4: {
            r.name = w(); r.alt = w(); r.next = w(); r.action = w(); r.text = w();
            need(1);
            r.ivalue = static_cast<uint8_t>(b[p++]);
            uint16_t k = w();
            for (unsigned i = 0; i < k; ++i) r.args.push_back(w());
            break;
        }
        case 255: r.node = w(); r.symbol = w(); break;
        // An unknown tag is kept as a record without fields, and the byte after it is read as the
        // next tag.
        default: break;
        }
        f.records.push_back(std::move(r));
    }
    // Without a closing tag the loop runs to the end, so bytes can be left over only after the
    // break on tag 0.
    if (p != b.size()) throw SynError("bytes after the closing tag");
    return f;
}

std::string DumpSyn(const SynFile& f)
{
    std::ostringstream o;
    o << "strings " << f.strings.size() << "\n";
    // Strings are numbered from 1 because that is how the records refer to them.
    for (size_t i = 0; i < f.strings.size(); ++i) o << "  " << (i + 1) << " " << Quote(f.strings[i]) << "\n";
    o << "nodes " << f.nodeCount << "\n";
    // Counts node records only. Bindings and stray tags leave the switch by continue, which also
    // skips the alt and next fields they do not have.
    unsigned index = 0;
    for (const auto& r : f.records) {
        switch (r.tag) {
        case 1: o << "  " << ++index << " empty ignored=" << r.name; break;
        case 2: o << "  " << ++index << " block name=" << r.name; break;
        case 3: o << "  " << ++index << " literal name=" << r.name; break;
        case 4: o << "  " << ++index << " action name=" << r.name; break;
        case 255: o << "  bind node=" << r.node << " symbol=" << r.symbol << "\n"; continue;
        default: o << "  tag " << unsigned(r.tag) << "\n"; continue;
        }
        o << " alt=" << r.alt << " next=" << r.next;
        if (r.tag == 2) o << " entry=" << r.entry;
        if (r.tag == 3) o << " literal=" << r.literal;
        if (r.tag == 4) {
            // The conversion to unsigned makes the one-byte value print as a number; a uint8_t
            // would print as a character.
            o << " action=" << r.action << " text=" << r.text << " int=" << unsigned(r.ivalue) << " args=";
            // No spaces around the commas: ParseDump looks for the comma directly after a number.
            // Without arguments the line has a bare "args=", which it accepts.
            for (size_t i = 0; i < r.args.size(); ++i) o << (i ? "," : "") << r.args[i];
        }
        // The strings, for the reader of the dump.
        auto s = [&](uint16_t i) { return i >= 1 && i <= f.strings.size() ? f.strings[i - 1] : std::string("?"); };
        // From the semicolon on, the text is only for people: EndLine skips it, so the numbers
        // before it decide what is read back.
        if (r.tag == 2 || r.tag == 3 || r.tag == 4) o << "   ; " << Quote(s(r.name));
        if (r.tag == 3) o << " " << Quote(s(r.literal));
        if (r.tag == 4) o << " " << s(r.action);
        o << "\n";
    }
    if (f.endTag) o << "end\n";
    return o.str();
}

namespace {

// A cursor over the dump text. It holds a reference, so the text must live as long as the reader.
// Only EndLine moves past a line feed outside a string, which keeps the line number right for
// messages.
struct DumpReader {
    const std::string& t;
    size_t p = 0;
    int line = 1;
    [[noreturn]] void Fail(const std::string& why)
    {
        throw SynError("dump line " + std::to_string(line) + ": " + why);
    }
    void SkipSpaces()
    {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r')) ++p;
    }
    // Accepts spaces, then a comment from ';' on, then a line feed or the end of the text.
    // Anything else left on the line is an error, so surplus fields do not go unnoticed.
    void EndLine()
    {
        SkipSpaces();
        if (p < t.size() && t[p] == ';')
            while (p < t.size() && t[p] != '\n') ++p;
        if (p < t.size() && t[p] == '\n') {
            ++p;
            ++line;
        } else if (p < t.size()) {
            Fail("unexpected text");
        }
    }
    bool AtEnd() { return p >= t.size(); }
    // Stops before '=' so that the caller can test for it. At the end of a line the word is empty,
    // as the line feed is not skipped.
    std::string Word()
    {
        SkipSpaces();
        size_t s = p;
        while (p < t.size() && t[p] != ' ' && t[p] != '\t' && t[p] != '\n' && t[p] != '\r' && t[p] != '=') ++p;
        return t.substr(s, p - s);
    }
    unsigned long Number()
    {
        SkipSpaces();
        unsigned long v = 0;
        auto [q, ec] = std::from_chars(t.data() + p, t.data() + t.size(), v);
        // The limit lets ParseDump narrow indexes to 16 bits without loss.
        if (ec != std::errc() || v > 65535) Fail("number expected");
        p = static_cast<size_t>(q - t.data());
        return v;
    }
    // Fields have a fixed order, and '=' must follow the name at once: "alt=5" is read, "alt =5"
    // fails.
    unsigned long Field(const char* name)
    {
        std::string w = Word();
        if (w != name || p >= t.size() || t[p] != '=') Fail(std::string("field ") + name + "= expected");
        ++p;
        return Number();
    }
    std::string Quoted()
    {
        SkipSpaces();
        if (p >= t.size() || t[p] != '"') Fail("string expected");
        ++p;
        std::string s;
        while (p < t.size() && t[p] != '"') {
            char c = t[p++];
            if (c == '\\') {
                if (p >= t.size()) Fail("bad escape");
                char e = t[p++];
                if (e == 'x') {
                    if (t.size() - p < 2) Fail("bad escape");
                    unsigned v = 0;
                    auto [q, ec] = std::from_chars(t.data() + p, t.data() + p + 2, v, 16);
                    // Both digits are required: in "\x4" before the closing quote the conversion
                    // stops after one, so q falls short and the escape is refused.
                    if (ec != std::errc() || q != t.data() + p + 2) Fail("bad escape");
                    p += 2;
                    s += static_cast<char>(v);
                } else {
                    s += e;
                }
            } else {
                s += c;
            }
        }
        if (p >= t.size()) Fail("unterminated string");
        ++p;
        return s;
    }
};

} // namespace

SynFile ParseDump(const std::string& text)
{
    DumpReader r{text};
    SynFile f;
    f.endTag = false;
    if (r.Word() != "strings") r.Fail("strings expected");
    unsigned long n = r.Number();
    r.EndLine();
    for (unsigned long i = 0; i < n; ++i) {
        // Records refer to strings by position, so a lost or moved line would shift their meaning;
        // the check stops that here.
        if (r.Number() != i + 1) r.Fail("string number out of order");
        f.strings.push_back(r.Quoted());
        r.EndLine();
    }
    if (r.Word() != "nodes") r.Fail("nodes expected");
    f.nodeCount = static_cast<uint16_t>(r.Number());
    r.EndLine();
    while (!r.AtEnd()) {
        r.SkipSpaces();
        if (r.AtEnd()) break;
        if (text[r.p] == '\n') { r.EndLine(); continue; }
        SynRecord rec;
        // For a node line this first word is its number. It is compared with nothing: the order of
        // the lines decides a node's position.
        std::string w = r.Word();
        if (w == "end") {
            f.endTag = true;
            r.EndLine();
            // Text after the "end" line is not read.
            break;
        }
        if (w == "bind") {
            rec.tag = 255;
            rec.node = static_cast<uint16_t>(r.Field("node"));
            rec.symbol = static_cast<uint16_t>(r.Field("symbol"));
        } else if (w == "tag") {
            rec.tag = static_cast<uint8_t>(r.Number());
        } else {
            std::string kind = r.Word();
            if (kind == "empty") {
                rec.tag = 1;
                rec.name = static_cast<uint16_t>(r.Field("ignored"));
            } else {
                if (kind == "block") rec.tag = 2;
                else if (kind == "literal") rec.tag = 3;
                else if (kind == "action") rec.tag = 4;
                else r.Fail("unknown record " + kind);
                rec.name = static_cast<uint16_t>(r.Field("name"));
            }
            rec.alt = static_cast<uint16_t>(r.Field("alt"));
            rec.next = static_cast<uint16_t>(r.Field("next"));
            if (rec.tag == 2) rec.entry = static_cast<uint16_t>(r.Field("entry"));
            if (rec.tag == 3) rec.literal = static_cast<uint16_t>(r.Field("literal"));
            if (rec.tag == 4) {
                rec.action = static_cast<uint16_t>(r.Field("action"));
                rec.text = static_cast<uint16_t>(r.Field("text"));
                unsigned long iv = r.Field("int");
                if (iv > 255) r.Fail("int out of range");
                rec.ivalue = static_cast<uint8_t>(iv);
                // Field cannot read this one, since it demands a number after '=' and the list may
                // be empty.
                std::string a = r.Word();
                if (a != "args" || r.p >= text.size() || text[r.p] != '=') r.Fail("args= expected");
                ++r.p;
                if (r.p < text.size() && text[r.p] >= '0' && text[r.p] <= '9') {
                    for (;;) {
                        rec.args.push_back(static_cast<uint16_t>(r.Number()));
                        if (r.p < text.size() && text[r.p] == ',') ++r.p;
                        else break;
                    }
                }
            }
        }
        f.records.push_back(std::move(rec));
        r.EndLine();
    }
    return f;
}

} // namespace kvg
