// The exchange-rate download: pairs, request, reply and the start-up download.
#include "directories/ExRatesDownload.h"

#include "platform/rtl/Utf.h"
#include "services/Clamp.h"
#include "services/SettingsStorage.h"
#include "storage/DataBase.h"
#include "sync/CloudClient.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using kelbo::TCurrency;

namespace {

// All three tests cover ASCII only. Space and tab are the only characters counted as blanks.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Codes that may travel in the query unescaped: ASCII letters only.
bool CodeForRequest(const std::u16string& code)
{
    // An empty code is refused. "USD" may be sent; "US$" may not.
    return !code.empty() && std::all_of(code.begin(), code.end(), IsAsciiLetter);
}

std::u16string_view Trim(std::u16string_view text)
{
    // Only spaces and tabs are removed. Line breaks stay.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lowers the code by 32 for 'a' to 'z' only; every other character is left as it is.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    // Compares without regard to ASCII case, so "usdeur" equals "USDEUR". Strings of different
    // lengths never match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

// The reply split at CR LF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF counts as a single break. "A\r\nB" gives "A" and "B", while "A\n\nB" gives "A", an
        // empty line and "B". The empty line keeps its place for lines that are matched by
        // position.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end adds no empty last line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Bytes of the reply as text: each byte one character (the reply is 8-bit text).
std::u16string Widen(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TExRatesService ReadExRatesService(const Settings::CSettingsStorage& settings)
{
    TExRatesService service;
    // The service URL is trimmed and turned into UTF-8. An empty setting leaves it empty.
    service.url = rtl::ToUtf8(Trim(settings.ReadString(kExRatesSection, kKeyExRatesServiceUrl, u"")));
    // Out-of-range timeouts are clamped: the connect timeout (default 30000 ms) to 100 to 600000
    // ms, and the total timeout (default 60000 ms) to 100 to 3600000 ms. A stored 50, for example,
    // becomes 100.
    service.connectTimeoutMs = Clamp(settings.ReadInteger(kExRatesSection, kKeyExRatesConnectTimeout, 30000), 100, 600000);
    service.totalTimeoutMs = Clamp(settings.ReadInteger(kExRatesSection, kKeyExRatesTotalTimeout, 60000), 100, 3600000);
    return service;
}

// The same reading, taken from the application's settings storage.
TExRatesService ReadExRatesService() { return ReadExRatesService(GetSettingsStorage()); }

// Accepts an optional sign, digits, an optional decimal part and an optional exponent, and the
// whole trimmed text must be used up. With '.' and ',' as separators, "1,234.5" becomes "1234.5"
// and reads as 1234.5. A leading '+' is dropped. Failing input gives nullopt.
std::optional<double> ReadDecimalNumber(std::u16string_view text, char16_t decimalSeparator, char16_t thousandSeparator)
{
    text = Trim(text);
    std::string ascii;
    size_t i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
    size_t digits = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ascii.push_back(static_cast<char>(text[i]));
            ++digits;
        } else if (thousandSeparator != 0 && text[i] == thousandSeparator && digits > 0 && i + 1 < text.size() &&
                   IsDigit(text[i + 1])) {
            continue;
        } else {
            break;
        }
    }
    if (i < text.size() && text[i] == decimalSeparator) {
        ascii.push_back('.');
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits)
            ascii.push_back(static_cast<char>(text[i]));
    }
    // Digits on both sides of the decimal separator count, so "5." and ".5" are read, while "."
    // alone is refused.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            ascii.push_back(static_cast<char>(text[i++]));
        size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits)
            ascii.push_back(static_cast<char>(text[i]));
        // An 'e' with no digits after it, as in "1e" or "1e+", is refused.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A value too large for a double, such as "1e999", makes from_chars report an error. The check
    // on the value catches any non-finite result that gets through.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace KBUtils {

// Builds the pairs and the request text from the database on the calling thread. Execute then
// works only from the fields filled here and never touches the database.
TDownloadExRatesThread::TDownloadExRatesThread(kelbo::TKelboDB& db, TExRatesService serviceIn)
    : service(std::move(serviceIn))
{
    std::vector<TCurrency> shown;
    db.GetCurrenciesSorted(shown, false);
    for (const TCurrency& c : shown)
        if (c.Id() != 0 && c.autoUpdate && !CodeForRequest(c.GetCode()))
            unaskable.push_back(c.Id());
    std::set<kelbo::TExRateHeader> requested;
    for (const TCurrency& a : shown) {
        for (const TCurrency& b : shown) {
            const std::u16string codeA = a.GetCode(), codeB = b.GetCode();
            // Pairs are only made between two different auto-updated currencies with nonzero ids
            // and codes that can be sent. Two currencies with the same code are never paired.
            if (a.Id() == 0 || b.Id() == 0 || !a.autoUpdate || !b.autoUpdate || codeA == codeB ||
                !CodeForRequest(codeA) || !CodeForRequest(codeB))
                continue;
            kelbo::TExRateHeader key;
            kelbo::TExRateHeader::Make(key, a.Id(), b.Id());
            // A key already in requested means a pair built from these currencies was already
            // added, so it is skipped.
            if (!requested.insert(key).second)
                continue;
            // The from-currency is the one worth more by the stored rate (the second
            // one when both are worth the same, as without a stored rate).
            const bool aFirst = db.GetExRate(a.Id(), b.Id()) > 1.0;
            TPair pair = aFirst ? TPair{a.Id(), b.Id(), codeA, codeB} : TPair{b.Id(), a.Id(), codeB, codeA};
            if (!request.empty())
                request += u",";
            request += pair.Item();
            pairs.push_back(std::move(pair));
        }
    }
}

void TDownloadExRatesThread::Execute(net::CancelToken& cancel)
{
    reply.clear();
    result = 0;
    // With nothing to ask for, result stays 0 and reply stays empty. Applying that stores no rates
    // and lists no failed codes.
    if (request.empty())
        return;
    // The items hold ASCII letters and commas only, so the query needs no escaping.
    url = service.url + (service.url.find('?') == std::string::npos ? "?" : "&") + "currencies=" +
          rtl::ToUtf8(request);
    if (!service.Configured()) {
        result = net::kRequestBadAddress;
        failure = net::Failure::BadUrl;
        return;
    }
    net::Request rq;
    rq.method = "POST";
    rq.url = url;
    rq.headers = {{"User-Agent", KelboSync::UserAgent()}, {"Accept", "*/*"}};
    rq.connectTimeoutMs = service.connectTimeoutMs;
    // The idle timeout is set to the total timeout, so only the total limit cuts a slow but steady
    // reply.
    rq.idleTimeoutMs = service.totalTimeoutMs;
    rq.totalTimeoutMs = service.totalTimeoutMs;
    rq.maxReplyBytes = uint64_t(1) << 20; // a line per pair is far below this
    rq.caBundle = service.caBundle;
    net::Response response = net::Perform(rq, &cancel);
    result = response.result;
    status = response.status;
    failure = response.failure;
    if (result != net::kRequestOk)
        return;
    // A reply other than 200 gets its own result code, while status keeps the code the server
    // sent.
    if (status != 200) {
        result = kExRatesBadStatus;
        return;
    }
    // A rates reply is lines of text: control bytes other than tab and line breaks
    // mean the body is something else, which must not pass for an answer.
    const bool text = std::none_of(response.body.begin(), response.body.end(), [](uint8_t b) {
        return (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
    });
    if (!text) {
        result = kExRatesBadReply;
        return;
    }
    reply = kelbo::ReplyToText(response.body);
}

// Returns one entry per pair, in pair order, and leaves it empty when the pair got no usable rate.
// A line is "label,value", or just a value when it has no comma.
std::vector<std::optional<double>> ReadExRatesReply(const std::string& reply,
                                                    const std::vector<TDownloadExRatesThread::TPair>& pairs)
{
    std::vector<std::optional<double>> rates(pairs.size());
    std::vector<bool> answered(pairs.size(), false);
    const std::vector<std::string_view> lines = SplitLines(reply);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string line = Widen(lines[i]);
        const size_t comma = line.find(u',');
        const std::u16string_view label = comma == std::u16string::npos
                                              ? std::u16string_view()
                                              : Trim(std::u16string_view(line).substr(0, comma));
        const std::u16string_view value =
            comma == std::u16string::npos ? std::u16string_view(line) : std::u16string_view(line).substr(comma + 1);

        // The pair the label names: its item, or the item the other way round (the
        // rate then counts from the second currency). Exact spelling first.
        size_t target = pairs.size();
        bool reversed = false;
        bool named = false;
        if (!label.empty()) {
            // Pass 0 matches the item exactly, pass 1 the reversed item exactly, pass 2 the item
            // ignoring case and pass 3 the reversed item ignoring case. A reversed match stores
            // the inverse; a value of 4 stores 0.25.
            for (int pass = 0; pass < 4 && target == pairs.size(); ++pass) {
                for (size_t p = 0; p < pairs.size(); ++p) {
                    const std::u16string item =
                        pass % 2 == 0 ? pairs[p].Item() : pairs[p].toCode + pairs[p].fromCode;
                    if (!(pass < 2 ? item == label : EqualNoCase(item, label)))
                        continue;
                    named = true;
                    // A pair matched again after it was answered only marks the label as named. A
                    // second line for the same pair is then skipped.
                    if (!answered[p]) {
                        target = p;
                        reversed = pass % 2 == 1;
                        break;
                    }
                }
            }
        }
        if (target == pairs.size()) {
            if (named)
                continue; // a further line for a pair answered already
            target = i;   // the label names no item: the line answers the item of its place
        }
        // A line whose place is past the last pair, or whose pair is already answered, is dropped.
        // For each pair, the first line that reaches it wins.
        if (target >= pairs.size() || answered[target])
            continue;
        answered[target] = true;
        // Reply numbers are always read with '.' as the decimal separator.
        const std::optional<double> rate = ReadDecimalNumber(value, u'.');
        // An unreadable, zero or negative value leaves the rate empty, but the pair still counts
        // as answered, so no later line can fill it in.
        if (rate && *rate > 0 && std::isfinite(reversed ? 1.0 / *rate : *rate))
            rates[target] = reversed ? 1.0 / *rate : *rate;
    }
    return rates;
}

int TDownloadExRatesThread::ParseExRatesReply(kelbo::TKelboDB& db)
{
    return ApplyExRatesReply(db, reply, pairs, failedCodes);
}

// Stores every rate that was read, for the from-currency against the to-currency. An undo step is
// only opened once there is at least one rate to store. Returns the number stored. failedCodes
// keeps the codes of failed pairs, minus any code that some other pair updated.
int ApplyExRatesReply(kelbo::TKelboDB& db, const std::string& reply,
                      const std::vector<TDownloadExRatesThread::TPair>& pairs, std::set<std::u16string>& failedCodes)
{
    failedCodes.clear();
    const std::vector<std::optional<double>> rates = ReadExRatesReply(reply, pairs);
    std::set<std::u16string> updated;
    bool stepOpen = false;
    int stored = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const TDownloadExRatesThread::TPair& pair = pairs[i];
        bool ok = false;
        if (rates[i]) {
            if (!stepOpen) {
                db.BeginUndoStep(kelbo::ukEdit);
                stepOpen = true;
            }
            // A false result from SetExRate counts as a failure, just like a missing rate.
            ok = db.SetExRate(pair.from, pair.to, *rates[i]);
        }
        if (ok) {
            ++stored;
            updated.insert(pair.fromCode);
            updated.insert(pair.toCode);
        } else {
            // No usable rate, or a line missing for the pair: never taken as success.
            failedCodes.insert(pair.fromCode);
            failedCodes.insert(pair.toCode);
        }
    }
    // For example, if EUR/USD is stored and USD/GBP fails, only GBP remains, because USD was
    // updated.
    for (const std::u16string& code : updated)
        failedCodes.erase(code);
    return stored;
}

std::shared_ptr<net::Task> StartExRatesDownload(kelbo::TRequestRunner& runner, kelbo::TKelboDB& db,
                                                const TExRatesService& service, TExRatesDone done)
{
    // The download object builds its pairs from db right here, before the runner starts it. done
    // is given the download once it has finished.
    auto download = std::make_shared<TDownloadExRatesThread>(db, service);
    return runner.Start(std::move(download), std::move(done));
}

std::shared_ptr<net::Task> StartStartupExRatesDownload(kelbo::TRequestRunner& runner, TDataBase& db,
                                                       const TExRatesService& service, std::function<void()> applied,
                                                       std::function<void(std::function<void()>)> whenFree)
{
    // Returns null, and starts nothing, when no service is configured or no database is open.
    if (!service.Configured() || !db.IsOpen())
        return nullptr;
    // The database id and file name are captured, so the apply can tell whether the same database
    // is still open. db itself is captured by reference, so that object must outlive the download
    // and any apply that is put off.
    const uint64_t databaseId = db.header.databaseId;
    const std::u16string file = db.FileName();
    return StartExRatesDownload(
        runner, db, service,
        [&db, databaseId, file, applied = std::move(applied), whenFree = std::move(whenFree)](TDownloadExRatesThread& t) {
            // Any nonzero result, including a download that failed or was cancelled, applies
            // nothing and does not call applied.
            if (t.result != 0)
                return;
            // The reply and the pairs it answers outlive the request when the apply waits.
            auto apply = [&db, databaseId, file, applied, reply = t.reply, pairs = t.pairs] {
                // Another database opened meanwhile: the reply is not its.
                if (!db.IsOpen() || db.header.databaseId != databaseId || db.FileName() != file)
                    return;
                std::set<std::u16string> failedCodes;
                ApplyExRatesReply(db, reply, pairs, failedCodes);
                // applied runs after every apply that reaches this point, even when no rate was
                // stored.
                if (applied)
                    applied();
            };
            // whenFree is handed the apply to run later. Without it, the apply runs at once in
            // this callback.
            if (whenFree)
                whenFree(std::move(apply));
            else
                apply();
        });
}

} // namespace KBUtils
