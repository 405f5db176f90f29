/*
 * Emulates the file service's HTTP API in memory: OAuth token exchange, account info, folder
 * listing with cursors and long polls, simple and session uploads, download, metadata and batched
 * deletes over per-account file maps. Each call first checks its content type and argument shape
 * outside the lock, using a strict JSON reader and per-call field tables, then under the lock
 * passes rate limits and token checks before touching files. Every put and deletion takes the next
 * value of one shared serial. Cursors remember the serial they saw, so continue reports later
 * changes and long polls wait for them. Test knobs inject rate limits, concurrency holds, refused
 * uploads, failing deletes and slow delete jobs.
 */
#include "tests/support/FakeDropbox.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Clock.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace testing_support {

// ---- A strict JSON reader of the fake's own ----
//
// RFC 8259 and nothing more: no trailing commas, no duplicate keys, no raw control
// characters in strings, every escape checked (surrogates in pairs), numbers by the
// grammar, valid UTF-8, and nothing but white space after the value.
struct FakeDropbox::Value {
    // Kind says which of the fields below holds the value: flag for Bool, number and integer for
    // Number, text for String, items for Array, members for Object.
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0;
    // Set by Number. A minus sign clears it even for "-0", so UInt fields refuse any negative or
    // fractional number.
    bool integer = false; // written without fraction, exponent or minus sign
    std::string text;     // a string, decoded to UTF-8
    std::vector<Value> items;
    // Members are kept in text order. Find returns the first match, which is the only one, because
    // the reader refuses duplicate keys.
    std::vector<std::pair<std::string, Value>> members;

    const Value* Find(std::string_view name) const
    {
        for (const auto& [key, value] : members)
            if (key == name)
                return &value;
        return nullptr;
    }
};

namespace {

using Value = FakeDropbox::Value;

// Recursive descent over the text with one cursor i_. Any failure returns false with the Value
// partly filled, and callers then discard it. The reader never throws and never reads past the
// end.
class StrictReader {
public:
    explicit StrictReader(std::string_view text) : s_(text) {}

    // One value followed only by white space: "1 2" fails because the cursor stops at the '2'.
    bool Read(Value& out)
    {
        if (!Element(out, 0))
            return false;
        Space();
        return i_ == s_.size();
    }

private:
    // Only the four JSON white-space characters count; form feeds and other spaces are errors.
    void Space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    // substr clamps at the end of the text, so "tru" at the end compares unequal and fails instead
    // of reading past it.
    bool Literal(std::string_view word)
    {
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }
    // The depth cap bounds recursion: the 65th nested level of arrays or objects still parses, a
    // deeper one fails. Any first character that is not a structural or literal start goes to
    // Number, which refuses it.
    bool Element(Value& v, int depth)
    {
        if (depth > 64)
            return false;
        Space();
        if (i_ >= s_.size())
            return false;
        const char c = s_[i_];
        if (c == '{')
            return Object(v, depth);
        if (c == '[')
            return Array(v, depth);
        if (c == '"') {
            v.kind = Value::Kind::String;
            return String(v.text);
        }
        if (c == 't' || c == 'f') {
            v.kind = Value::Kind::Bool;
            v.flag = c == 't';
            return Literal(v.flag ? "true" : "false");
        }
        if (c == 'n') {
            v.kind = Value::Kind::Null;
            return Literal("null");
        }
        return Number(v);
    }
    bool Object(Value& v, int depth)
    {
        v.kind = Value::Kind::Object;
        // Steps over the '{' that Element saw.
        ++i_;
        Space();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            Space();
            std::string key;
            // A key must be a string, and v.Find refuses one already read. After a comma the loop
            // demands a quote, so a trailing comma as in {"a":1,} fails here.
            if (i_ >= s_.size() || s_[i_] != '"' || !String(key) || v.Find(key))
                return false; // also a key given twice
            Space();
            // Post-increment consumes the colon only when it is one; any other character fails the
            // object anyway.
            if (i_ >= s_.size() || s_[i_++] != ':')
                return false;
            Value member;
            if (!Element(member, depth + 1))
                return false;
            v.members.emplace_back(std::move(key), std::move(member));
            Space();
            if (i_ >= s_.size())
                return false;
            const char next = s_[i_++];
            if (next == '}')
                return true;
            if (next != ',')
                return false;
        }
    }
    bool Array(Value& v, int depth)
    {
        v.kind = Value::Kind::Array;
        // After a comma the loop parses another element, so [1,] fails when Number meets the ']'.
        ++i_;
        Space();
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            Value item;
            if (!Element(item, depth + 1))
                return false;
            v.items.push_back(std::move(item));
            Space();
            if (i_ >= s_.size())
                return false;
            const char next = s_[i_++];
            if (next == ']')
                return true;
            if (next != ',')
                return false;
        }
    }
    // Encodes one code point as UTF-8. For example, U+00E9 gives C3 A9, and U+1F600 gives F0 9F 98
    // 80.
    static void Append(std::string& out, uint32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Reads exactly four hex digits of either case and advances past them. For example, "00e9"
    // gives 0xE9, and a non-hex digit or fewer than four characters fails.
    bool Hex4(uint32_t& value)
    {
        if (s_.size() - i_ < 4)
            return false;
        value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            const int d = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0)
                return false;
            value = value * 16 + static_cast<uint32_t>(d);
        }
        return true;
    }
    // One UTF-8 sequence starting at i_ (already known to be >= 0x80), copied to out.
    bool Utf8(std::string& out)
    {
        // The lead byte fixes how many continuation bytes follow: 110xxxxx one, 1110xxxx two,
        // 11110xxx three.
        const auto b = static_cast<unsigned char>(s_[i_]);
        const int more = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // Refuses a stray continuation byte or invalid lead, the overlong leads C0 and C1, leads
        // above F4, and a sequence cut off by the end of the text.
        if (more < 0 || b == 0xC0 || b == 0xC1 || b > 0xF4 || s_.size() - i_ <= static_cast<size_t>(more))
            return false;
        // Each following byte must have the 10xxxxxx form.
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s_[i_ + static_cast<size_t>(k)]) & 0xC0) != 0x80)
                return false;
        // The sequence is copied as it stands; no decoding is needed because the output is UTF-8
        // too.
        out.append(s_.substr(i_, static_cast<size_t>(more) + 1));
        i_ += static_cast<size_t>(more) + 1;
        return true;
    }
    bool String(std::string& out)
    {
        ++i_; // the opening quote
        for (;;) {
            if (i_ >= s_.size())
                return false;
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            // Raw control characters are refused inside strings; they must be escaped.
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                if (!Utf8(out))
                    return false;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            if (++i_ >= s_.size())
                return false;
            const char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!Hex4(unit))
                    return false;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false; // a low surrogate alone
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    uint32_t low = 0;
                    if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                Append(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }
    // Follows the JSON number grammar: an optional minus, then either a single 0 or digits, an
    // optional fraction and an optional exponent. A leading zero such as "01" reads only the 0,
    // and the stray 1 then fails in the caller.
    bool Number(Value& v)
    {
        const size_t start = i_;
        auto digits = [&] {
            const size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
            return i_ > from;
        };
        bool integer = true;
        if (i_ < s_.size() && s_[i_] == '-') {
            ++i_;
            integer = false;
        }
        if (i_ < s_.size() && s_[i_] == '0')
            ++i_;
        else if (!digits())
            return false;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            integer = false;
            if (!digits())
                return false;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            integer = false;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (!digits())
                return false;
        }
        v.kind = Value::Kind::Number;
        v.integer = integer;
        // strtod needs a terminated string, so the matched slice of the view is copied first.
        v.number = std::strtod(std::string(s_.substr(start, i_ - start)).c_str(), nullptr);
        return true;
    }

    std::string_view s_;
    size_t i_ = 0;
};

// ---- Argument shapes ----

enum class Type { String, Bool, UInt, Struct, List, Union, Any };

// One allowed member of an argument object. low and high bound UInt values only; a high of 1e19
// means no upper bound, and the error message then shows no range.
struct Field {
    std::string_view name;
    Type type;
    bool required = false;
    double low = 0;
    double high = 1e19;
};

const char* TypeName(Type t)
{
    switch (t) {
    case Type::String: return "string";
    case Type::Bool: return "boolean";
    case Type::UInt: return "integer";
    case Type::Struct: return "object";
    case Type::List: return "list";
    case Type::Union: return "union";
    case Type::Any: return "value";
    }
    return "value";
}

// Empty when the value has the fields' shape; else what is wrong, as the service says it.
std::string CheckFields(const Value& v, std::initializer_list<Field> fields)
{
    // Checks in this order: object kind, then each member in text order for being known and well
    // typed, then the required fields. The first fault found is the one reported.
    if (v.kind != Value::Kind::Object)
        return "expected object";
    for (const auto& [key, value] : v.members) {
        const Field* field = nullptr;
        for (const Field& f : fields)
            if (f.name == key)
                field = &f;
        if (!field)
            return "unknown field \"" + key + "\"";
        bool fits = true;
        switch (field->type) {
        case Type::String: fits = value.kind == Value::Kind::String; break;
        case Type::Bool: fits = value.kind == Value::Kind::Bool; break;
        // An integer written without sign, fraction or exponent, within [low, high]. For example,
        // limit 0 fails with "limit: expected integer from 1 to 2000".
        case Type::UInt:
            fits = value.kind == Value::Kind::Number && value.integer && value.number >= field->low &&
                   value.number <= field->high;
            break;
        case Type::Struct: fits = value.kind == Value::Kind::Object; break;
        case Type::List: fits = value.kind == Value::Kind::Array; break;
        // A union is either a bare tag string, as in "add", or an object with a string ".tag".
        case Type::Union:
            fits = value.kind == Value::Kind::String ||
                   (value.kind == Value::Kind::Object && value.Find(".tag") &&
                    value.Find(".tag")->kind == Value::Kind::String);
            break;
        case Type::Any: break;
        }
        if (!fits)
            return key + ": expected " + TypeName(field->type) +
                   (field->type == Type::UInt && field->high < 1e19
                        ? " from " + std::to_string(static_cast<long long>(field->low)) + " to " +
                              std::to_string(static_cast<long long>(field->high))
                        : std::string());
    }
    for (const Field& f : fields)
        if (f.required && !v.Find(f.name))
            return "missing required field \"" + std::string(f.name) + "\"";
    return {};
}

// The tag of a union written either way; empty for an object without a ".tag".
std::string UnionTag(const Value& v)
{
    if (v.kind == Value::Kind::String)
        return v.text;
    const Value* tag = v.Find(".tag");
    return tag ? tag->text : std::string();
}

// The shapes of the arguments the client sends (and the optional fields the service knows).
std::string CheckListFolderArg(const Value& v)
{
    // limit is the only bounded field; CheckFields rejects a value outside 1 to 2000 before the
    // listing runs.
    return CheckFields(v, {{"path", Type::String, true},
                           {"recursive", Type::Bool},
                           {"include_media_info", Type::Bool},
                           {"include_deleted", Type::Bool},
                           {"include_has_explicit_shared_members", Type::Bool},
                           {"include_mounted_folders", Type::Bool},
                           {"limit", Type::UInt, false, 1, 2000},
                           {"shared_link", Type::Struct},
                           {"include_property_groups", Type::Union},
                           {"include_non_downloadable_files", Type::Bool}});
}

std::string CheckCommitInfo(const Value& v)
{
    std::string error = CheckFields(v, {{"path", Type::String, true},
                                        {"mode", Type::Union},
                                        {"autorename", Type::Bool},
                                        {"client_modified", Type::String},
                                        {"mute", Type::Bool},
                                        {"property_groups", Type::List},
                                        {"strict_conflict", Type::Bool},
                                        {"content_hash", Type::String}});
    if (!error.empty())
        return error;
    // Only the add, overwrite and update tags are accepted. Update must be an object carrying the
    // expected revision as a string under "update", which CommitLocked compares with the stored
    // rev.
    if (const Value* mode = v.Find("mode")) {
        const std::string tag = UnionTag(*mode);
        if (tag != "add" && tag != "overwrite" && tag != "update")
            return "mode: unknown tag \"" + tag + "\"";
        if (tag == "update" && (mode->kind != Value::Kind::Object || !mode->Find("update") ||
                                mode->Find("update")->kind != Value::Kind::String))
            return "mode: update needs a revision";
    }
    return {};
}

std::string CheckSessionCursor(const Value& v)
{
    // Both fields are required; FindSessionLocked compares offset with the bytes the session
    // holds.
    return CheckFields(v, {{"session_id", Type::String, true}, {"offset", Type::UInt, true}});
}

// ---- Replies ----

std::string Lower(std::string s)
{
    // ASCII only: other bytes stay as they are, so paths that differ only in non-ASCII case stay
    // distinct keys. The length never changes, which ListLocked relies on.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// The part after the last slash. With no slash, rfind gives npos and npos + 1 wraps to 0, so the
// whole text is returned.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A monotonic clock unaffected by SetNowMs; it drives long-poll back-off together with PassTime.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A 400 with a plain-text message. Tests may match these texts, so they follow the service's
// wording.
void BadCall(FakeReply& rp, const std::string& call, const std::string& what)
{
    rp.status = 400;
    rp.contentType = "text/plain; charset=utf-8";
    rp.body = "Error in call to API function \"" + call + "\": " + what;
}

// A 409 whose error nests the tag inside the group. For example, ("path", "not_found") gives
// summary "path/not_found/..".
void PathError(FakeReply& rp, const std::string& group, const std::string& tag)
{
    rp.status = 409;
    rp.body = "{\"error_summary\": \"" + group + "/" + tag + "/..\", \"error\": {\".tag\": \"" + group + "\", \"" + group +
              "\": {\".tag\": \"" + tag + "\"}}}";
}

// An upload's path error (UploadError.path: UploadWriteFailed).
void WriteError(FakeReply& rp, const std::string& reason)
{
    rp.status = 409;
    rp.body = "{\"error_summary\": \"path/" + reason + "/..\", \"error\": {\".tag\": \"path\", \"reason\": {\".tag\": \"" +
              reason + "\"}, \"upload_session_id\": \"none\"}}";
}

// A 409 "reset", answered for a cursor that is unknown or belongs to another account.
void Reset(FakeReply& rp)
{
    rp.status = 409;
    rp.body = "{\"error_summary\": \"reset/..\", \"error\": {\".tag\": \"reset\"}}";
}

void OAuthError(FakeReply& rp, const std::string& error, const std::string& description)
{
    rp.status = 400;
    rp.body = "{\"error\": " + fakejson::Quote(error) + ", \"error_description\": " + fakejson::Quote(description) + "}";
}

// How a path breaks the service's rules: none, a pattern the call refuses outright
// (400), or a malformed path (409 path/malformed_path).
enum class PathFault { None, Pattern, Root, Malformed };

// For example: "" is fine only where the root is allowed, and a Pattern fault elsewhere. "/" is
// Root. "a/b" is Pattern. "/a/", "/a " and "/a//b" are Malformed, as is any control character or
// DEL.
PathFault CheckPath(const std::string& path, bool rootAllowed)
{
    if (path.empty())
        return rootAllowed ? PathFault::None : PathFault::Pattern;
    if (path == "/")
        return PathFault::Root;
    if (path.front() != '/')
        return PathFault::Pattern;
    const char last = path.back();
    if (last == '/' || last == ' ' || last == '\t' || last == '\n' || last == '\r' ||
        path.find("//") != std::string::npos)
        return PathFault::Malformed;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return PathFault::Malformed;
    return PathFault::None;
}

// Answers a path that breaks the rules; true when it did. `write`: an upload's error form.
bool RefusedPath(FakeReply& rp, const std::string& call, const std::string& path, bool rootAllowed, bool write = false)
{
    // Pattern and Root faults are refused with 400; a malformed path is a 409 in the upload form
    // or the plain path form.
    switch (CheckPath(path, rootAllowed)) {
    case PathFault::None:
        return false;
    case PathFault::Pattern:
        BadCall(rp, call, "path: '" + path + "' did not match pattern '(/(.|[\\r\\n])*)|(ns:[0-9]+(/.*)?)'");
        return true;
    case PathFault::Root:
        BadCall(rp, call, "path: Specify the root folder as an empty string rather than as \"/\".");
        return true;
    case PathFault::Malformed:
        if (write)
            WriteError(rp, "malformed_path");
        else
            PathError(rp, "path", "malformed_path");
        return true;
    }
    return false;
}

// The message text listing the accepted types; it must name the same three types that IsJsonType
// accepts.
const char kJsonTypes[] = "\"application/json\", \"application/json; charset=utf-8\", "
                          "\"text/plain; charset=dropbox-cors-hack\"";

bool IsJsonType(const std::string& type)
{
    return type == "application/json" || type == "application/json; charset=utf-8" ||
           type == "text/plain; charset=dropbox-cors-hack";
}

// The body types accepted by upload and session calls.
bool IsContentType(const std::string& type)
{
    return type == "application/octet-stream" || type == "text/plain; charset=dropbox-cors-hack";
}

// The JSON body of an RPC call, or a 400 reply.
bool ReadJsonBody(const FakeRequest& rq, FakeReply& rp, const std::string& call, Value& arg)
{
    // A missing header is reported with empty quotes in the message.
    const std::string* type = rq.Header("Content-Type");
    if (!type || !IsJsonType(*type)) {
        BadCall(rp, call, "Bad HTTP \"Content-Type\" header: \"" + (type ? *type : std::string()) +
                              "\".  Expecting one of " + kJsonTypes + ".");
        return false;
    }
    // The body is parsed in full, so trailing text after the JSON value is refused.
    if (!StrictReader(rq.body).Read(arg)) {
        BadCall(rp, call, "request body: could not decode input as JSON");
        return false;
    }
    return true;
}

// The Dropbox-API-Arg header of a content call, or a 400 reply.
bool ReadArgHeader(const FakeRequest& rq, FakeReply& rp, const std::string& call, Value& arg)
{
    const std::string* header = rq.Header("Dropbox-API-Arg");
    if (!header) {
        BadCall(rp, call, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return false;
    }
    for (unsigned char c : *header) {
        if (c >= 0x7F) { // the header is ASCII: everything else is written as \u escapes
            BadCall(rp, call, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
            return false;
        }
    }
    if (!StrictReader(*header).Read(arg)) {
        BadCall(rp, call, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
        return false;
    }
    return true;
}

// Turns a shape error into a 400 prefixed with where it was found; an empty error means the shape
// passed.
bool Shaped(FakeReply& rp, const std::string& call, const std::string& where, const std::string& error)
{
    if (error.empty())
        return true;
    BadCall(rp, call, where + ": " + error);
    return false;
}

// Decodes a form field: '+' becomes a space and %XX a byte, for example "a%2Fb+c" gives "a/b c". A
// '%' without two hex digits after it is kept as it is.
std::string PercentDecode(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Pairs without '=' are skipped, and a repeated key keeps its last value. For example, "a=1&b&a=2"
// gives {a: 2}.
std::map<std::string, std::string> ParseForm(std::string_view body)
{
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos)
            fields[PercentDecode(pair.substr(0, eq))] = PercentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

// The entries in [from, to) joined with commas, ready to put between JSON brackets.
std::string Join(const std::vector<std::string>& entries, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += (i == from ? "" : ", ") + entries[i];
    return text;
}

} // namespace

// ---- Set-up ----

FakeDropbox::FakeDropbox() : FakeDropbox(Options{}) {}

// File modification times start from the clock at construction; SetNowMs changes them for later
// puts only.
FakeDropbox::FakeDropbox(Options options) : FakeHttpsServer(std::move(options))
{
    nowMs_ = rtl::Clock().LocalMs();
    Install();
}

// Stopping in this destructor keeps handlers that capture this from running while this class's
// members are being destroyed.
FakeDropbox::~FakeDropbox() { Stop(); }

void FakeDropbox::Install()
{
    // Adapts a member function to the server's handler type; each handler captures this.
    auto route = [this](const char* path, void (FakeDropbox::*member)(const FakeRequest&, FakeReply&)) {
        Route(path, [this, member](const FakeRequest& rq, FakeReply& rp) { (this->*member)(rq, rp); });
    };
    route("/oauth2/token", &FakeDropbox::OnToken);
    route("/2/users/get_current_account", &FakeDropbox::OnAccount);
    route("/2/files/list_folder", &FakeDropbox::OnListFolder);
    route("/2/files/list_folder/continue", &FakeDropbox::OnContinue);
    route("/2/files/list_folder/get_latest_cursor", &FakeDropbox::OnLatestCursor);
    route("/2/files/list_folder/longpoll", &FakeDropbox::OnLongPoll);
    route("/2/files/upload", &FakeDropbox::OnUpload);
    route("/2/files/upload_session/start", &FakeDropbox::OnSessionStart);
    route("/2/files/upload_session/append_v2", &FakeDropbox::OnSessionAppend);
    route("/2/files/upload_session/finish", &FakeDropbox::OnSessionFinish);
    route("/2/files/download", &FakeDropbox::OnDownload);
    route("/2/files/get_metadata", &FakeDropbox::OnGetMetadata);
    route("/2/files/delete_batch", &FakeDropbox::OnDeleteBatch);
    route("/2/files/delete_batch/check", &FakeDropbox::OnDeleteCheck);
}

// The service's content hash: SHA-256 of each 4 MiB block, then SHA-256 of the concatenated block
// digests, as 64 hex digits. For example, 10 MiB gives blocks of 4, 4 and 2 MiB and 96 bytes of
// digests. Empty input hashes an empty string of digests.
std::string FakeDropbox::ContentHash(const std::string& bytes)
{
    constexpr size_t kBlock = size_t(4) << 20;
    std::string digests;
    unsigned char digest[32];
    unsigned int size = 0;
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        EVP_Digest(bytes.data() + at, std::min(kBlock, bytes.size() - at), digest, &size, EVP_sha256(), nullptr);
        digests.append(reinterpret_cast<const char*>(digest), size);
    }
    EVP_Digest(digests.data(), digests.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// The PKCE S256 challenge: unpadded base64url of the verifier's SHA-256. The 32 digest bytes form
// ten full groups of three, giving 40 characters, and a last pair giving 3, so 43 in all.
std::string FakeDropbox::PkceChallenge(const std::string& verifier)
{
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
    static const char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    for (unsigned i = 0; i < size; i += 3) {
        const unsigned a = digest[i];
        const unsigned b = i + 1 < size ? digest[i + 1] : 0;
        const unsigned c = i + 2 < size ? digest[i + 2] : 0;
        text += kUrlAlphabet[a >> 2];
        text += kUrlAlphabet[((a & 3) << 4) | (b >> 4)];
        // The third and fourth characters of a group are written only when the group has its
        // second and third bytes; this omits the padding.
        if (i + 1 < size)
            text += kUrlAlphabet[((b & 15) << 2) | (c >> 6)];
        if (i + 2 < size)
            text += kUrlAlphabet[c & 63];
    }
    return text;
}

// The client id and secret that OnToken demands; an empty secret means no secret matches.
void FakeDropbox::SetApp(std::string key, std::string secret)
{
    auto lock = Lock();
    appKey_ = std::move(key);
    appSecret_ = std::move(secret);
}

// Creates the account on first use; the token works until ExpireToken is called.
void FakeDropbox::AddToken(const std::string& token, const std::string& email)
{
    auto lock = Lock();
    AccountLocked(email);
    tokens_[token] = email;
}

// The token stays known, so later calls get expired_access_token rather than invalid_access_token.
void FakeDropbox::ExpireToken(const std::string& token)
{
    auto lock = Lock();
    expired_.insert(token);
}

// An empty challenge makes the code a confidential-client code that needs the client secret;
// otherwise the verifier must hash to the challenge. Each code is removed at its first exchange
// attempt.
std::string FakeDropbox::IssueCode(const std::string& email, const std::string& codeChallenge)
{
    auto lock = Lock();
    AccountLocked(email);
    const std::string code = "code-" + std::to_string(++counter_) + "-ok";
    codes_[code] = Code{email, codeChallenge};
    return code;
}

void FakeDropbox::SetPageSize(int entries)
{
    auto lock = Lock();
    // At least one entry per page, so a cursor always makes progress.
    pageSize_ = std::max(entries, 1);
}

void FakeDropbox::SetLongPollMs(int ms)
{
    auto lock = Lock();
    longPollMs_ = ms;
}

void FakeDropbox::SetNowMs(int64_t ms)
{
    auto lock = Lock();
    nowMs_ = ms;
}

// How many milliseconds one back-off second lasts, so tests can shrink the quiet time a long poll
// imposes.
void FakeDropbox::SetSecondMs(int ms)
{
    auto lock = Lock();
    secondMs_ = std::max(ms, 0);
}

// The back-off in seconds that long polls report; 0 reports none and imposes no quiet time.
void FakeDropbox::SetLongPollBackoff(int seconds)
{
    auto lock = Lock();
    longPollBackoff_ = std::max(seconds, 0);
}

// Advances the clock behind back-offs without sleeping; negative values are ignored.
void FakeDropbox::PassTime(int64_t ms)
{
    auto lock = Lock();
    passedMs_ += std::max<int64_t>(ms, 0);
}

FakeDropbox::Account* FakeDropbox::AdmitLocked(const FakeRequest& rq, FakeReply& rp, std::string& email)
{
    // Rate limits are checked before the token, so a limited call gets 429 even with a bad token.
    return RateLimitedLocked(rq, rp) ? nullptr : AuthoriseLocked(rq, rp, email);
}

int64_t FakeDropbox::ClockMsLocked() const { return SteadyMs() + passedMs_; }

// Refuses the next `times` calls to the path with 429. A negative count refuses forever, because
// only positive counts are decremented; 0 removes the limit.
void FakeDropbox::RateLimit(const std::string& path, int times, int retryAfterSeconds, bool header,
                            const std::string& reason)
{
    auto lock = Lock();
    limits_[path] = Limit{times, retryAfterSeconds, header, reason};
}

void FakeDropbox::SetConcurrencyLimits(bool on, int holdMs, unsigned releaseAfterRefusals)
{
    auto lock = Lock();
    concurrencyLimits_ = on;
    holdMs_ = std::max(holdMs, 0);
    // Stores an absolute refusal count. For example, with 3 refusals so far and
    // releaseAfterRefusals 2, holds end once the count reaches 5; 0 means holds last their full
    // time.
    releaseAtRefusals_ = releaseAfterRefusals > 0 ? rateLimited_ + releaseAfterRefusals : 0;
}

void FakeDropbox::SetUploadLimit(uint64_t bytes)
{
    auto lock = Lock();
    uploadLimit_ = bytes;
}

// How many checks of a new delete job answer in_progress before it runs; jobs keep the value they
// were created with.
void FakeDropbox::SetDeleteJobChecks(int checks)
{
    auto lock = Lock();
    deleteJobChecks_ = std::max(checks, 0);
}

// The next `count` entries checked fail with the tag, across jobs, before any of them is looked
// at.
void FakeDropbox::FailDeleteEntries(int count, const std::string& tag)
{
    auto lock = Lock();
    failDeleteEntries_ = count;
    failDeleteTag_ = tag;
}

// Uploads to the path, in any ASCII case, get the status until it is cleared with 0.
void FakeDropbox::RefuseUploads(const std::string& path, int status)
{
    auto lock = Lock();
    if (status == 0)
        refusedUploads_.erase(Lower(path));
    else
        refusedUploads_[Lower(path)] = status;
}

size_t FakeDropbox::RefusedUploads() const
{
    auto lock = Lock();
    return refusedUploadCount_;
}

size_t FakeDropbox::RateLimited() const
{
    auto lock = Lock();
    return rateLimited_;
}

size_t FakeDropbox::BackoffViolations() const
{
    auto lock = Lock();
    return backoffViolations_;
}

size_t FakeDropbox::LongPolls() const
{
    auto lock = Lock();
    return longPolls_;
}

// ---- Files ----

FakeDropbox::Account& FakeDropbox::AccountLocked(const std::string& email)
{
    // The account id uses the number of accounts after insertion, so the first account gets
    // "dbid:AAF1kelbo".
    Account& account = accounts_[email];
    if (account.accountId.empty())
        account.accountId = "dbid:AAF" + std::to_string(accounts_.size()) + "kelbo";
    return account;
}

std::string FakeDropbox::PutFile(const std::string& email, const std::string& path, std::string bytes)
{
    // A path the service would refuse stores nothing and returns an empty rev.
    if (CheckPath(path, false) != PathFault::None)
        return {};
    std::string rev;
    {
        auto lock = Lock();
        rev = PutLocked(AccountLocked(email), path, std::move(bytes));
    }
    // Wakes long polls so they can see the new file.
    NotifyAll();
    return rev;
}

bool FakeDropbox::DeleteFile(const std::string& email, const std::string& path)
{
    bool deleted = false;
    {
        auto lock = Lock();
        // Returns false when the path is invalid or no such file exists; waiters are still woken.
        deleted = CheckPath(path, false) == PathFault::None && DeleteLocked(AccountLocked(email), Lower(path), nullptr);
    }
    NotifyAll();
    return deleted;
}

std::optional<std::string> FakeDropbox::FileBytes(const std::string& email, const std::string& path) const
{
    auto lock = Lock();
    auto account = accounts_.find(email);
    if (account == accounts_.end())
        return std::nullopt;
    // Lookup is case-insensitive through the lower-case key.
    auto file = account->second.files.find(Lower(path));
    if (file == account->second.files.end())
        return std::nullopt;
    return file->second.bytes;
}

std::string FakeDropbox::FileRev(const std::string& email, const std::string& path) const
{
    auto lock = Lock();
    auto account = accounts_.find(email);
    if (account == accounts_.end())
        return {};
    auto file = account->second.files.find(Lower(path));
    return file == account->second.files.end() ? std::string() : file->second.rev;
}

std::vector<std::string> FakeDropbox::Paths(const std::string& email) const
{
    auto lock = Lock();
    std::vector<std::string> paths;
    auto account = accounts_.find(email);
    // Display paths, ordered by their lower-case keys.
    if (account != accounts_.end())
        for (const auto& [lower, file] : account->second.files)
            paths.push_back(file.display);
    return paths;
}

std::string FakeDropbox::PutLocked(Account& account, const std::string& display, std::string bytes)
{
    // Files are keyed by lower-case path; a put with other casing replaces the file and takes the
    // new display form.
    File& file = account.files[Lower(display)];
    // The id is kept across overwrites, as the service keeps a file's id.
    if (file.id.empty())
        file.id = "id:kelbo" + std::to_string(++counter_);
    file.display = display;
    file.bytes = std::move(bytes);
    char rev[24];
    // The rev is 9 hex digits from the counter shared by ids, codes, cursors, sessions and jobs.
    // For example, a counter moving to 5 gives "15a000005". Revs rise with each put.
    std::snprintf(rev, sizeof rev, "%09llx", static_cast<unsigned long long>(0x15a000000ULL + ++counter_));
    file.rev = rev;
    // The global serial orders this put against every other put and deletion, across accounts.
    file.serial = ++serial_;
    // nowMs_ does not advance by itself, so files put without SetNowMs share one time.
    file.modifiedMs = nowMs_;
    return file.rev;
}

bool FakeDropbox::DeleteLocked(Account& account, const std::string& lower, std::string* metadata)
{
    auto it = account.files.find(lower);
    if (it == account.files.end())
        return false;
    if (metadata)
        *metadata = MetadataLocked(it->second);
    // The deletion is remembered with its own serial, so cursors that saw the file can report it
    // as deleted.
    account.deletions.push_back(Deletion{lower, it->second.display, ++serial_});
    account.files.erase(it);
    return true;
}

std::string FakeDropbox::TimeText(int64_t ms) const
{
    // Floor division keeps times before the epoch on the right day. For example, 90061000 ms is
    // day 1 with 3661 seconds in the day, so the time is 01:01:01.
    const int64_t days = rtl::FloorDiv(ms, 86400000);
    const int64_t inDay = rtl::FloorMod(ms, 86400000) / 1000;
    const rtl::CivilDate date = rtl::CivilFromDays(days);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(date.year), date.month, date.day,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

std::string FakeDropbox::MetadataLocked(const File& file) const
{
    const std::string time = TimeText(file.modifiedMs);
    // Both modification times come from the one stored time, and the content hash is recomputed on
    // every call.
    return "{\".tag\": \"file\", \"name\": " + fakejson::Quote(NameOf(file.display)) +
           ", \"path_lower\": " + fakejson::Quote(Lower(file.display)) + ", \"path_display\": " +
           fakejson::Quote(file.display) + ", \"id\": " + fakejson::Quote(file.id) + ", \"client_modified\": \"" +
           time + "\", \"server_modified\": \"" + time + "\", \"rev\": \"" + file.rev +
           "\", \"size\": " + std::to_string(file.bytes.size()) + ", \"is_downloadable\": true, \"content_hash\": \"" +
           ContentHash(file.bytes) + "\"}";
}

bool FakeDropbox::FolderExistsLocked(const Account& account, const std::string& folder) const
{
    // The root always exists. Other folders exist only through files below them: lower_bound finds
    // the first key at or after "folder/", and the folder exists when that key starts with it.
    if (folder.empty())
        return true;
    auto it = account.files.lower_bound(folder + "/");
    return it != account.files.end() && StartsWith(it->first, folder + "/");
}

std::vector<std::string> FakeDropbox::ListLocked(const Account& account, const std::string& folder) const
{
    const std::string prefix = folder + "/";
    std::vector<std::string> entries;
    std::set<std::string> folders;
    // Lists every file under the prefix in key order. Direct children become file entries, and
    // deeper files become one folder entry per first path part. For example, listing /a over /a/x,
    // /a/b/y and /a/b/z gives file x and folder b once.
    for (auto it = account.files.lower_bound(prefix); it != account.files.end() && StartsWith(it->first, prefix); ++it) {
        const std::string rest = it->first.substr(prefix.size());
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) {
            entries.push_back(MetadataLocked(it->second));
            continue;
        }
        const std::string lower = prefix + rest.substr(0, slash);
        if (!folders.insert(lower).second)
            continue;
        // Takes the folder's display form from the file's display path; the lengths match because
        // Lower keeps lengths.
        const std::string display = it->second.display.substr(0, lower.size());
        entries.push_back("{\".tag\": \"folder\", \"name\": " + fakejson::Quote(NameOf(display)) +
                          ", \"path_lower\": " + fakejson::Quote(lower) + ", \"path_display\": " +
                          fakejson::Quote(display) + ", \"id\": " + fakejson::Quote("id:folder" + lower) + "}");
    }
    return entries;
}

std::vector<std::string> FakeDropbox::ChangesLocked(const Account& account, const std::string& folder,
                                                    uint64_t since) const
{
    const std::string prefix = folder + "/";
    auto direct = [&](const std::string& lower) {
        // Only direct children count: changes deeper down are not reported.
        return StartsWith(lower, prefix) && lower.find('/', prefix.size()) == std::string::npos;
    };
    std::vector<std::string> entries;
    // Deletions come first. A deleted path that has since been put again is left to the file loop,
    // which reports it as a file.
    for (const Deletion& d : account.deletions)
        if (d.serial > since && direct(d.lower) && !account.files.count(d.lower))
            entries.push_back("{\".tag\": \"deleted\", \"name\": " + fakejson::Quote(NameOf(d.display)) +
                              ", \"path_lower\": " + fakejson::Quote(d.lower) + ", \"path_display\": " +
                              fakejson::Quote(d.display) + "}");
    for (const auto& [lower, file] : account.files)
        if (file.serial > since && direct(lower))
            entries.push_back(MetadataLocked(file));
    return entries;
}

std::string FakeDropbox::NewCursorLocked(Cursor cursor, bool& hasMore, std::string& page)
{
    // Splits off the first page and keeps the rest under a new cursor id. Cursors are not removed
    // here, so an older cursor id still works. For example, page size 2 with 5 pending gives 2
    // entries, has_more, and 3 left.
    const size_t count = std::min(cursor.pending.size(), static_cast<size_t>(pageSize_));
    page = Join(cursor.pending, 0, count);
    cursor.pending.erase(cursor.pending.begin(), cursor.pending.begin() + static_cast<std::ptrdiff_t>(count));
    hasMore = !cursor.pending.empty();
    const std::string id = "AAHkelbocursor" + std::to_string(++counter_);
    cursors_[id] = std::move(cursor);
    return id;
}

// ---- Gates every call passes ----

FakeDropbox::Account* FakeDropbox::AuthoriseLocked(const FakeRequest& rq, FakeReply& rp, std::string& email)
{
    const std::string* header = rq.Header("Authorization");
    if (!header) {
        BadCall(rp, rq.path, "Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".");
        return nullptr;
    }
    // Anything but a "Bearer " header yields an empty token, which fails like an unknown one.
    const std::string token = StartsWith(*header, "Bearer ") ? header->substr(7) : std::string();
    auto it = tokens_.find(token);
    if (it == tokens_.end() || expired_.count(token)) {
        const std::string tag = it == tokens_.end() ? "invalid_access_token" : "expired_access_token";
        rp.status = 401;
        rp.body = "{\"error_summary\": \"" + tag + "/..\", \"error\": {\".tag\": \"" + tag + "\"}}";
        return nullptr;
    }
    email = it->second;
    return &AccountLocked(email);
}

void FakeDropbox::TooManyLocked(FakeReply& rp, const std::string& reason, int seconds, bool header)
{
    // Every 429 counts, and the notify lets a hold that waits for a refusal count end now.
    ++rateLimited_;
    NotifyAll(); // a hold may end on this refusal
    rp.status = 429;
    rp.body = "{\"error_summary\": \"" + reason + "/..\", \"error\": {\"reason\": {\".tag\": \"" + reason +
              "\"}, \"retry_after\": " + std::to_string(seconds) + "}}";
    // The Retry-After header is optional per limit, so clients relying on only the body can be
    // tested.
    if (header)
        rp.headers.emplace_back("Retry-After", std::to_string(seconds));
}

bool FakeDropbox::RateLimitedLocked(const FakeRequest& rq, FakeReply& rp)
{
    // Limits are keyed by request path, so each endpoint is limited on its own.
    auto it = limits_.find(rq.path);
    if (it == limits_.end() || it->second.times == 0)
        return false;
    if (it->second.times > 0)
        --it->second.times;
    TooManyLocked(rp, it->second.reason, it->second.seconds, it->second.header);
    return true;
}

bool FakeDropbox::ContentRefusedLocked(const FakeRequest& rq, FakeReply& rp, const std::string& call)
{
    const std::string type = rq.HeaderOr("Content-Type");
    // The type is checked before the size, so a wrong type gets 400 even for a large body.
    if (!IsContentType(type)) {
        BadCall(rp, call, "Bad HTTP \"Content-Type\" header: \"" + type +
                              "\".  Expecting one of \"application/octet-stream\", "
                              "\"text/plain; charset=dropbox-cors-hack\".");
        return true;
    }
    // Only single request bodies are capped; sessions join chunks that each pass this check.
    if (rq.body.size() <= uploadLimit_)
        return false;
    rp.status = 413;
    rp.contentType = "text/plain; charset=utf-8";
    rp.body = "Request body too large: a single request takes at most " + std::to_string(uploadLimit_) +
              " bytes; use an upload session.";
    return true;
}

void FakeDropbox::HoldLocked(std::unique_lock<std::mutex>& lock)
{
    if (holdMs_ <= 0)
        return;
    // Holds a request in the middle of its work. The wait is handed the lock, and while it lasts
    // another identical listing or write can reach the concurrency check and be refused.
    const int ms = holdMs_;
    // Without a refusal count the hold only makes requests likely to meet; a stop of
    // the server ends it either way.
    WaitLocked(lock, ms, [this] { return releaseAtRefusals_ > 0 && rateLimited_ >= releaseAtRefusals_; });
}

// ---- Calls ----

void FakeDropbox::OnToken(const FakeRequest& rq, FakeReply& rp)
{
    // The token endpoint answers OAuth-style JSON errors, not the API's 400 text.
    if (!StartsWith(rq.HeaderOr("Content-Type"), "application/x-www-form-urlencoded"))
        return OAuthError(rp, "invalid_request", "expected a form body");
    auto fields = ParseForm(rq.body);
    auto lock = Lock();
    // operator[] gives an empty value for a missing field, so a missing client_id matches only an
    // empty app key.
    if (fields["client_id"] != appKey_)
        return OAuthError(rp, "invalid_client", "Invalid client_id or client_secret");
    // True only when the app has a secret and the form sends exactly that secret.
    const bool secretGiven = !appSecret_.empty() && fields["client_secret"] == appSecret_;
    if (fields.count("client_secret") && !secretGiven)
        return OAuthError(rp, "invalid_client", "Invalid client_id or client_secret");
    const std::string grant = fields["grant_type"];
    if (grant == "authorization_code") {
        auto it = codes_.find(fields["code"]);
        if (it == codes_.end())
            return OAuthError(rp, "invalid_grant", "code doesn't exist or has expired");
        const Code code = it->second;
        // The code is removed before the check, so a failed exchange cannot be retried with the
        // same code.
        codes_.erase(it); // a code is good for one attempt
        // A code issued with a challenge needs the verifier that hashes to it; a code without one
        // needs the client secret.
        if (code.challenge.empty() ? !secretGiven : PkceChallenge(fields["code_verifier"]) != code.challenge)
            return OAuthError(rp, "invalid_grant", code.challenge.empty() ? "client secret required"
                                                                            : "invalid code verifier");
        const std::string access = NewAccessTokenLocked(code.email);
        // The refresh token stays valid and can be used any number of times.
        const std::string refresh = "rt.kelbo" + std::to_string(++counter_) + "refresh";
        refreshTokens_[refresh] = code.email;
        // expires_in is only reported: access tokens stop working only through ExpireToken.
        rp.body = "{\"access_token\": " + fakejson::Quote(access) +
                  ", \"token_type\": \"bearer\", \"expires_in\": 14400, \"refresh_token\": " +
                  fakejson::Quote(refresh) +
                  ", \"scope\": \"account_info.read files.content.read files.content.write files.metadata.read\", "
                  "\"uid\": \"1001\", \"account_id\": " +
                  fakejson::Quote(AccountLocked(code.email).accountId) + "}";
        return;
    }
    if (grant == "refresh_token") {
        auto it = refreshTokens_.find(fields["refresh_token"]);
        if (it == refreshTokens_.end())
            return OAuthError(rp, "invalid_grant", "refresh token is malformed");
        // Each refresh issues a new access token; older access tokens keep working.
        rp.body = "{\"access_token\": " + fakejson::Quote(NewAccessTokenLocked(it->second)) +
                  ", \"token_type\": \"bearer\", \"expires_in\": 14400}";
        return;
    }
    OAuthError(rp, "unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
}

std::string FakeDropbox::NewAccessTokenLocked(const std::string& email)
{
    // Tokens are unique because the counter is shared and only grows.
    const std::string token = "sl.kelbo" + std::to_string(++counter_) + "token";
    tokens_[token] = email;
    return token;
}

void FakeDropbox::OnAccount(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "users/get_current_account";
    // The call takes no argument: no body at all, or "null" declared as JSON.
    const std::string* type = rq.Header("Content-Type");
    // A Content-Type, when sent, must be a JSON type.
    if (type && !IsJsonType(*type))
        return BadCall(rp, call, "Bad HTTP \"Content-Type\" header: \"" + *type + "\".  Expecting one of " +
                                     kJsonTypes + ".");
    // Accepts no body without a type, or the body "null" with a JSON type; an empty body declared
    // as JSON fails decoding.
    if (!rq.body.empty() && !(type && rq.body == "null"))
        return BadCall(rp, call, "request body: this function takes no argument; send no body or \"null\"");
    if (rq.body.empty() && type)
        return BadCall(rp, call, "request body: could not decode input as JSON");
    std::string email;
    auto lock = Lock();
    Account* account = AdmitLocked(rq, rp, email);
    if (!account)
        return;
    // The part of the email before the '@' is used as every name; an email without '@' is used
    // whole.
    const std::string user = email.substr(0, email.find('@'));
    rp.body = "{\"account_id\": " + fakejson::Quote(account->accountId) + ", \"name\": {\"given_name\": " +
              fakejson::Quote(user) + ", \"surname\": \"\", \"familiar_name\": " + fakejson::Quote(user) +
              ", \"display_name\": " + fakejson::Quote(user) + ", \"abbreviated_name\": \"K\"}, \"email\": " +
              fakejson::Quote(email) + ", \"email_verified\": true, \"disabled\": false}";
}

void FakeDropbox::OnListFolder(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder";
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) || !Shaped(rp, call, "request body", CheckListFolderArg(arg)))
        return;
    const std::string folder = arg.Find("path")->text;
    // The root is allowed here as the empty path.
    if (RefusedPath(rp, call, folder, true))
        return;
    std::string email;
    auto lock = Lock();
    Account* account = AdmitLocked(rq, rp, email);
    if (!account)
        return;
    // Identical listings at the same time are refused while one runs.
    const std::string key = email + "\n" + call + "\n" + rq.body;
    if (concurrencyLimits_ && listingsRunning_.count(key))
        return TooManyLocked(rp, "too_many_requests", 1, true);
    listingsRunning_.insert(key);
    HoldLocked(lock);
    // The key is removed after the hold and before any early return below, so a finished listing
    // does not block later ones.
    listingsRunning_.erase(listingsRunning_.find(key));
    const std::string lower = Lower(folder);
    // Listing a file gets not_folder; a folder with no files below it does not exist, so it gets
    // not_found.
    if (account->files.count(lower))
        return PathError(rp, "path", "not_folder");
    if (!FolderExistsLocked(*account, lower))
        return PathError(rp, "path", "not_found");
    // The cursor takes the serial at listing time, so a later continue reports only changes after
    // this listing.
    Cursor cursor{email, lower, ListLocked(*account, lower), serial_};
    const int saved = pageSize_;
    // The request's limit can only shrink the first page, and pageSize_ is restored right after,
    // so continues use the fake's own page size.
    if (const Value* limit = arg.Find("limit"))
        pageSize_ = std::min(pageSize_, static_cast<int>(limit->number));
    bool hasMore = false;
    std::string page;
    const std::string id = NewCursorLocked(std::move(cursor), hasMore, page);
    pageSize_ = saved;
    rp.body = "{\"entries\": [" + page + "], \"cursor\": \"" + id + "\", \"has_more\": " + (hasMore ? "true" : "false") +
              "}";
}

void FakeDropbox::OnContinue(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder/continue";
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) ||
        !Shaped(rp, call, "request body", CheckFields(arg, {{"cursor", Type::String, true}})))
        return;
    std::string email;
    auto lock = Lock();
    Account* account = AdmitLocked(rq, rp, email);
    if (!account)
        return;
    const std::string key = email + "\n" + call + "\n" + rq.body;
    if (concurrencyLimits_ && listingsRunning_.count(key))
        return TooManyLocked(rp, "too_many_requests", 1, true);
    listingsRunning_.insert(key);
    HoldLocked(lock);
    listingsRunning_.erase(listingsRunning_.find(key));
    auto it = cursors_.find(arg.Find("cursor")->text);
    // An unknown cursor, or one of another account, gets reset.
    if (it == cursors_.end() || it->second.email != email)
        return Reset(rp);
    Cursor cursor = it->second;
    // Leftover pages are served first. Only once they are used up does the cursor collect changes
    // since its serial and move its serial to now, so a change arriving mid-paging is reported on
    // a later call.
    if (cursor.pending.empty()) {
        cursor.pending = ChangesLocked(*account, cursor.folder, cursor.serial);
        cursor.serial = serial_;
    }
    bool hasMore = false;
    std::string page;
    const std::string next = NewCursorLocked(std::move(cursor), hasMore, page);
    rp.body = "{\"entries\": [" + page + "], \"cursor\": \"" + next + "\", \"has_more\": " +
              (hasMore ? "true" : "false") + "}";
}

void FakeDropbox::OnLatestCursor(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder/get_latest_cursor";
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) || !Shaped(rp, call, "request body", CheckListFolderArg(arg)))
        return;
    const std::string folder = arg.Find("path")->text;
    if (RefusedPath(rp, call, folder, true))
        return;
    std::string email;
    auto lock = Lock();
    Account* account = AdmitLocked(rq, rp, email);
    if (!account)
        return;
    const std::string lower = Lower(folder);
    if (!FolderExistsLocked(*account, lower))
        return PathError(rp, "path", "not_found");
    bool hasMore = false;
    std::string page;
    // A cursor with nothing pending at the current serial: its first continue reports only later
    // changes.
    const std::string id = NewCursorLocked(Cursor{email, lower, {}, serial_}, hasMore, page);
    rp.body = "{\"cursor\": \"" + id + "\"}";
}

void FakeDropbox::OnLongPoll(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/list_folder/longpoll";
    // Long polls carry no token; they are identified only by their cursor.
    if (rq.Header("Authorization"))
        return BadCall(rp, call, "this endpoint takes no \"Authorization\" header");
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) ||
        !Shaped(rp, call, "request body",
                CheckFields(arg, {{"cursor", Type::String, true}, {"timeout", Type::UInt, false, 30, 480}})))
        return;
    const std::string id = arg.Find("cursor")->text;
    const double timeout = arg.Find("timeout") ? arg.Find("timeout")->number : 30;
    auto lock = Lock();
    // Rate limits apply, but no token check happens.
    if (RateLimitedLocked(rq, rp))
        return;
    auto it = cursors_.find(id);
    if (it == cursors_.end())
        return Reset(rp);
    // A poll inside the quiet time set by the last answer's back-off is counted and refused with
    // 429.
    if (ClockMsLocked() < it->second.quietUntilMs) {
        // Asked again before the back-off the last answer named.
        ++backoffViolations_;
        return TooManyLocked(rp, "too_many_requests", std::max(longPollBackoff_, 1), true);
    }
    const Cursor cursor = it->second;
    auto changed = [&] {
        auto account = accounts_.find(cursor.email);
        return account != accounts_.end() && !ChangesLocked(account->second, cursor.folder, cursor.serial).empty();
    };
    // The wait is the shorter of the fake's long-poll time and the timeout asked for, so tests can
    // keep polls short.
    const int waitMs = static_cast<int>(std::min<double>(longPollMs_, timeout * 1000));
    // Answers at once when changes are already waiting; otherwise waits until a notify finds some
    // or the time runs out.
    const bool changes = changed() || WaitLocked(lock, waitMs, changed);
    if (Stopping()) {
        rp.status = 503;
        rp.body.clear();
        return;
    }
    ++longPolls_;
    rp.body = std::string("{\"changes\": ") + (changes ? "true" : "false");
    if (longPollBackoff_ > 0) {
        rp.body += ", \"backoff\": " + std::to_string(longPollBackoff_);
        // Looks the cursor up again by id; the answer sets its quiet time from the clock now. For
        // example, back-off 2 with secondMs_ 100 forbids polling for 200 ms or until PassTime
        // covers it.
        auto again = cursors_.find(id);
        if (again != cursors_.end())
            again->second.quietUntilMs = ClockMsLocked() + int64_t(longPollBackoff_) * secondMs_;
    }
    rp.body += "}";
}

bool FakeDropbox::CommitLocked(Account& account, const Value& commit, std::string bytes, FakeReply& rp,
                               std::string& metadata)
{
    const std::string display = commit.Find("path")->text;
    // A path set by RefuseUploads fails before the mode check and is counted.
    if (auto refused = refusedUploads_.find(Lower(display)); refused != refusedUploads_.end()) {
        ++refusedUploadCount_;
        rp.status = refused->second;
        rp.contentType = "text/plain; charset=utf-8";
        rp.body = "Internal Server Error";
        return false;
    }
    const Value* modeValue = commit.Find("mode");
    // Mode defaults to add, which conflicts with any existing file. Update needs the file to exist
    // with the given rev; overwrite always proceeds.
    const std::string mode = modeValue ? UnionTag(*modeValue) : "add";
    const std::string wantedRev = mode == "update" ? modeValue->Find("update")->text : std::string();
    auto existing = account.files.find(Lower(display));
    const bool exists = existing != account.files.end();
    if ((mode == "add" && exists) || (mode == "update" && (!exists || existing->second.rev != wantedRev))) {
        rp.status = 409;
        rp.body = "{\"error_summary\": \"path/conflict/file/..\", \"error\": {\".tag\": \"path\", \"reason\": "
                  "{\".tag\": \"conflict\", \"conflict\": {\".tag\": \"file\"}}, \"upload_session_id\": \"none\"}}";
        return false;
    }
    // A file cannot lie below another file.
    for (size_t slash = display.find('/', 1); slash != std::string::npos; slash = display.find('/', slash + 1)) {
        if (account.files.count(Lower(display.substr(0, slash)))) {
            WriteError(rp, "conflict");
            return false;
        }
    }
    PutLocked(account, display, std::move(bytes));
    // Metadata is built from the stored file, so it carries the new rev and the lower-case path.
    metadata = MetadataLocked(account.files[Lower(display)]);
    return true;
}

void FakeDropbox::OnUpload(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/upload";
    Value arg;
    if (!ReadArgHeader(rq, rp, call, arg) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\"", CheckCommitInfo(arg)))
        return;
    // Path faults are answered in the upload error form.
    if (RefusedPath(rp, call, arg.Find("path")->text, false, true))
        return;
    std::string email, metadata;
    {
        auto lock = Lock();
        // Checks run in order: body type and size, then rate limit, then token.
        if (ContentRefusedLocked(rq, rp, call) || RateLimitedLocked(rq, rp))
            return;
        Account* account = AuthoriseLocked(rq, rp, email);
        if (!account)
            return;
        // One write per account at a time while concurrency limits are on; a second one meeting a
        // hold gets 429 too_many_write_operations.
        if (concurrencyLimits_ && account->writing > 0)
            return TooManyLocked(rp, "too_many_write_operations", 1, true);
        ++account->writing;
        HoldLocked(lock);
        --account->writing;
        // On failure rp already holds the error; nothing is stored and no one is woken.
        if (!CommitLocked(*account, arg, rq.body, rp, metadata))
            return;
    }
    // Wakes long polls after the lock is released.
    NotifyAll();
    rp.body = metadata;
}

void FakeDropbox::OnSessionStart(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/upload_session/start";
    Value arg;
    if (!ReadArgHeader(rq, rp, call, arg) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\"",
                CheckFields(arg, {{"close", Type::Bool}, {"session_type", Type::Union}, {"content_hash", Type::String}})))
        return;
    std::string email;
    auto lock = Lock();
    if (ContentRefusedLocked(rq, rp, call) || RateLimitedLocked(rq, rp))
        return;
    if (!AuthoriseLocked(rq, rp, email))
        return;
    const std::string id = "AAAAAAAAkelbosession" + std::to_string(++counter_);
    const Value* close = arg.Find("close");
    // The start body is the session's first chunk; close marks that no append may follow.
    sessions_[id] = Session{email, rq.body, close && close->flag};
    rp.body = "{\"session_id\": \"" + id + "\"}";
}

FakeDropbox::Session* FakeDropbox::FindSessionLocked(const Value& cursor, const std::string& email, FakeReply& rp,
                                                     bool finish)
{
    // Errors of UploadSessionLookupError; finish wraps them in "lookup_failed".
    auto lookup = [&](const std::string& tag, const std::string& extra) {
        rp.status = 409;
        const std::string error = "{\".tag\": \"" + tag + "\"" + extra + "}";
        rp.body = finish ? "{\"error_summary\": \"lookup_failed/" + tag +
                               "/..\", \"error\": {\".tag\": \"lookup_failed\", \"lookup_failed\": " + error + "}}"
                         : "{\"error_summary\": \"" + tag + "/..\", \"error\": " + error + "}";
        return nullptr;
    };
    // A session of another account is reported as not found.
    auto it = sessions_.find(cursor.Find("session_id")->text);
    if (it == sessions_.end() || it->second.email != email)
        return lookup("not_found", "");
    // Appends to a closed session are refused, but finish still accepts it.
    if (it->second.closed && !finish)
        return lookup("closed", "");
    // The offset must equal the bytes held so far. For example, after a 4 MiB start the next
    // offset must be 4194304; otherwise the error reports the right offset.
    if (cursor.Find("offset")->number != static_cast<double>(it->second.bytes.size()))
        return lookup("incorrect_offset", ", \"correct_offset\": " + std::to_string(it->second.bytes.size()));
    return &it->second;
}

void FakeDropbox::OnSessionAppend(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/upload_session/append_v2";
    Value arg;
    if (!ReadArgHeader(rq, rp, call, arg) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\"",
                CheckFields(arg, {{"cursor", Type::Struct, true}, {"close", Type::Bool}, {"content_hash", Type::String}})) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\": cursor", CheckSessionCursor(*arg.Find("cursor"))))
        return;
    std::string email;
    auto lock = Lock();
    if (ContentRefusedLocked(rq, rp, call) || RateLimitedLocked(rq, rp))
        return;
    if (!AuthoriseLocked(rq, rp, email))
        return;
    Session* session = FindSessionLocked(*arg.Find("cursor"), email, rp, false);
    if (!session)
        return;
    session->bytes += rq.body;
    const Value* close = arg.Find("close");
    // The close flag is set from each append; without close it is cleared.
    session->closed = close && close->flag;
    rp.body = "null";
}

void FakeDropbox::OnSessionFinish(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/upload_session/finish";
    Value arg;
    if (!ReadArgHeader(rq, rp, call, arg) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\"",
                CheckFields(arg, {{"cursor", Type::Struct, true},
                                  {"commit", Type::Struct, true},
                                  {"content_hash", Type::String}})) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\": cursor", CheckSessionCursor(*arg.Find("cursor"))) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\": commit", CheckCommitInfo(*arg.Find("commit"))))
        return;
    // The commit's path is checked before the lock, in the upload error form.
    if (RefusedPath(rp, call, arg.Find("commit")->Find("path")->text, false, true))
        return;
    std::string email, metadata;
    {
        auto lock = Lock();
        if (ContentRefusedLocked(rq, rp, call) || RateLimitedLocked(rq, rp))
            return;
        Account* account = AuthoriseLocked(rq, rp, email);
        if (!account)
            return;
        Session* session = FindSessionLocked(*arg.Find("cursor"), email, rp, true);
        if (!session)
            return;
        if (concurrencyLimits_ && account->writing > 0)
            return TooManyLocked(rp, "too_many_write_operations", 1, true);
        ++account->writing;
        HoldLocked(lock);
        --account->writing;
        // The session may be gone if the fake stopped meanwhile; look it up again.
        session = FindSessionLocked(*arg.Find("cursor"), email, rp, true);
        if (!session)
            return;
        // The finish body is the last chunk, appended to what the session holds.
        std::string bytes = session->bytes + rq.body;
        if (!CommitLocked(*account, *arg.Find("commit"), std::move(bytes), rp, metadata))
            return;
        // The session is removed only after a successful commit, so a refused or conflicting
        // finish can be retried with it.
        sessions_.erase(arg.Find("cursor")->Find("session_id")->text);
    }
    NotifyAll();
    rp.body = metadata;
}

void FakeDropbox::OnDownload(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/download";
    const std::string* type = rq.Header("Content-Type");
    // The type is optional; when given it must start with text/plain.
    if (type && !StartsWith(*type, "text/plain"))
        return BadCall(rp, call, "Bad HTTP \"Content-Type\" header: \"" + *type +
                                     "\".  Expecting one of \"text/plain\", \"text/plain; charset=utf-8\", "
                                     "\"text/plain; charset=dropbox-cors-hack\".");
    // The argument comes only in the header; any body is refused.
    if (!rq.body.empty())
        return BadCall(rp, call, "request body: this function takes its argument in \"Dropbox-API-Arg\" and no body");
    Value arg;
    if (!ReadArgHeader(rq, rp, call, arg) ||
        !Shaped(rp, call, "HTTP header \"Dropbox-API-Arg\"",
                CheckFields(arg, {{"path", Type::String, true}, {"rev", Type::String}})))
        return;
    const std::string display = arg.Find("path")->text;
    if (RefusedPath(rp, call, display, false))
        return;
    std::string email;
    auto lock = Lock();
    Account* account = AdmitLocked(rq, rp, email);
    if (!account)
        return;
    const std::string lower = Lower(display);
    auto it = account->files.find(lower);
    if (it == account->files.end())
        return PathError(rp, "path", FolderExistsLocked(*account, lower) ? "not_file" : "not_found");
    // The header carries the metadata with every non-ASCII character escaped.
    const std::string ascii = "{\".tag\": \"file\", \"name\": " + fakejson::Quote(NameOf(it->second.display), true) +
            ", \"path_lower\": " + fakejson::Quote(lower, true) + ", \"path_display\": " +
            fakejson::Quote(it->second.display, true) + ", \"id\": \"" + it->second.id + "\", \"rev\": \"" +
            it->second.rev + "\", \"size\": " + std::to_string(it->second.bytes.size()) + "}";
    rp.headers.emplace_back("Dropbox-API-Result", ascii);
    rp.contentType = "application/octet-stream";
    rp.body = it->second.bytes;
}

void FakeDropbox::OnGetMetadata(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/get_metadata";
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) ||
        !Shaped(rp, call, "request body",
                CheckFields(arg, {{"path", Type::String, true},
                                  {"include_media_info", Type::Bool},
                                  {"include_deleted", Type::Bool},
                                  {"include_has_explicit_shared_members", Type::Bool}})))
        return;
    const std::string display = arg.Find("path")->text;
    if (RefusedPath(rp, call, display, false))
        return;
    std::string email;
    auto lock = Lock();
    Account* account = AdmitLocked(rq, rp, email);
    if (!account)
        return;
    const std::string lower = Lower(display);
    // Files are found by key; a folder is reported when files lie below it, with only the fields
    // shown.
    if (auto it = account->files.find(lower); it != account->files.end()) {
        rp.body = MetadataLocked(it->second);
    } else if (FolderExistsLocked(*account, lower)) {
        rp.body = "{\".tag\": \"folder\", \"name\": " + fakejson::Quote(NameOf(display)) +
                  ", \"path_lower\": " + fakejson::Quote(lower) + ", \"path_display\": " + fakejson::Quote(display) + "}";
    } else {
        PathError(rp, "path", "not_found");
    }
}

void FakeDropbox::OnDeleteBatch(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/delete_batch";
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) ||
        !Shaped(rp, call, "request body", CheckFields(arg, {{"entries", Type::List, true}})))
        return;
    // The service takes at most 1,000 entries in one batch and refuses the whole call.
    if (arg.Find("entries")->items.size() > kDeleteBatchLimit)
        return BadCall(rp, call, "request body: entries: list has more than " + std::to_string(kDeleteBatchLimit) +
                                     " items");
    std::vector<std::string> paths;
    for (const Value& entry : arg.Find("entries")->items) {
        if (!Shaped(rp, call, "request body: entries",
                    CheckFields(entry, {{"path", Type::String, true}, {"parent_rev", Type::String}})))
            return;
        const std::string path = entry.Find("path")->text;
        const PathFault fault = CheckPath(path, false);
        // Pattern and root faults refuse the whole call; a malformed path is accepted here and
        // fails only as its own entry at check time.
        if (fault == PathFault::Pattern || fault == PathFault::Root)
            return (void)RefusedPath(rp, call, path, false);
        paths.push_back(path);
    }
    std::string email;
    auto lock = Lock();
    if (!AdmitLocked(rq, rp, email))
        return;
    const std::string id = "dbjob:kelbo" + std::to_string(++counter_);
    // The job takes the current check count; its deletions happen later, in a check.
    jobs_[id] = Job{email, std::move(paths), deleteJobChecks_, false, {}};
    rp.body = "{\".tag\": \"async_job_id\", \"async_job_id\": \"" + id + "\"}";
}

void FakeDropbox::OnDeleteCheck(const FakeRequest& rq, FakeReply& rp)
{
    const std::string call = "files/delete_batch/check";
    Value arg;
    if (!ReadJsonBody(rq, rp, call, arg) ||
        !Shaped(rp, call, "request body", CheckFields(arg, {{"async_job_id", Type::String, true}})))
        return;
    std::string email;
    bool changed = false;
    {
        auto lock = Lock();
        // Rate limit, then token, as AdmitLocked does.
        if (RateLimitedLocked(rq, rp))
            return;
        Account* account = AuthoriseLocked(rq, rp, email);
        if (!account)
            return;
        auto it = jobs_.find(arg.Find("async_job_id")->text);
        // A job of another account is reported as invalid, as an unknown one is.
        if (it == jobs_.end() || it->second.email != email) {
            rp.status = 409;
            rp.body = "{\"error_summary\": \"invalid_async_job_id/..\", \"error\": {\".tag\": \"invalid_async_job_id\"}}";
            return;
        }
        Job& job = it->second;
        // The configured number of checks answer in_progress first.
        if (job.checksLeft > 0) {
            --job.checksLeft;
            rp.body = "{\".tag\": \"in_progress\"}";
            return;
        }
        // The first complete check runs the deletions and keeps the result; later checks repeat it
        // without deleting again.
        if (!job.done) {
            std::string results;
            for (const std::string& path : job.paths) {
                std::string metadata, result;
                // Injected failures come first, then malformed paths, then the deletion; a path
                // not found fails with not_found.
                if (failDeleteEntries_ > 0) {
                    --failDeleteEntries_;
                    result = "{\".tag\": \"failure\", \"failure\": {\".tag\": \"" + failDeleteTag_ + "\"}}";
                } else if (CheckPath(path, false) != PathFault::None) {
                    result = "{\".tag\": \"failure\", \"failure\": {\".tag\": \"path_lookup\", \"path_lookup\": "
                             "{\".tag\": \"malformed_path\"}}}";
                } else if (DeleteLocked(*account, Lower(path), &metadata)) {
                    result = "{\".tag\": \"success\", \"metadata\": " + metadata + "}";
                    changed = true;
                } else {
                    result = "{\".tag\": \"failure\", \"failure\": {\".tag\": \"path_lookup\", \"path_lookup\": "
                             "{\".tag\": \"not_found\"}}}";
                }
                results += (results.empty() ? "" : ", ") + result;
            }
            job.done = true;
            job.result = "{\".tag\": \"complete\", \"entries\": [" + results + "]}";
        }
        rp.body = job.result;
    }
    // Long polls are woken only when a file was actually deleted.
    if (changed)
        NotifyAll();
}

} // namespace testing_support
