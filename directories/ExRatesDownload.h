#pragma once
// The exchange-rate download: the rates of every pair of shown currencies marked
// "Update exchange rate" fetched from the rates service in one HTTPS POST and stored
// as the pairs' rates. No user interface: the currencies window and the main window
// start it, and the threading tests run it under ThreadSanitizer.
//
// It runs as a request object on a kelbo::TRequestRunner: the pairs are collected on
// the main thread when it is made, Execute sends the request on a worker thread, and
// the end handler given at the start runs on the main thread (also for a download
// with nothing to ask), where ParseExRatesReply stores the rates.
//
//     runner.Start(std::make_shared<TDownloadExRatesThread>(db, service),
//                  std::function<void(TDownloadExRatesThread&)>([](TDownloadExRatesThread& t) {
//                      if (t.result == 0) t.ParseExRatesReply(GetDatabase());
//                  }));
//
// Request: "<ServiceUrl>?currencies=EURUSD,GBPUSD" (each item the from-currency's code
// followed by the to-currency's, from-currency the one worth more). Reply, status 200:
// one line per item, "EURUSD,1.0823": a label, a comma, the rate as a decimal number
// with "." (the units of the second currency that one unit of the first buys).
#include "platform/net/Http.h"
#include "sync/Requests.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TDataBase;
namespace Settings {
class CSettingsStorage;
}
namespace kelbo {
class TKelboDB;
}

// Settings of the rates service: section "ExchangeRates".
inline const std::u16string kExRatesSection = u"ExchangeRates";
inline const std::u16string kKeyExRatesServiceUrl = u"ServiceUrl";
inline const std::u16string kKeyExRatesConnectTimeout = u"ConnectTimeoutMs";
inline const std::u16string kKeyExRatesTotalTimeout = u"TotalTimeoutMs";

// Where the rates service lives and how long a download may take.
struct TExRatesService {
    // The https address the query "?currencies=..." is added to; empty: no service,
    // nothing is ever sent.
    std::string url;
    int connectTimeoutMs = 30000;
    int totalTimeoutMs = 60000;
    // CA bundle to verify the service with; empty: the process default.
    std::string caBundle;

    bool Configured() const { return !url.empty(); }
};
TExRatesService ReadExRatesService(const Settings::CSettingsStorage& settings);
TExRatesService ReadExRatesService(); // from GetSettingsStorage()

// A decimal number written out in full: blanks around it, an optional sign, digits
// with at most one decimal separator (a thousand separator, when given, may stand
// between digits before it), an optional exponent. nullopt for anything else
// ("9x9", "n/a", "", "1.2.3"), and for a value that is not finite.
std::optional<double> ReadDecimalNumber(std::u16string_view text, char16_t decimalSeparator,
                                        char16_t thousandSeparator = 0);

namespace KBUtils {

// Result codes of a download besides those of the network layer (-1 to -5).
constexpr int32_t kExRatesBadStatus = -6; // the service answered with a status other than 200
constexpr int32_t kExRatesBadReply = -7;  // the reply holds bytes no text reply holds (binary noise)

class TDownloadExRatesThread {
public:
    struct TPair {
        uint64_t from = 0;
        uint64_t to = 0;
        std::u16string fromCode;
        std::u16string toCode;
        // The request item: both codes written together.
        std::u16string Item() const { return fromCode + toCode; }
    };

    // Collects the pairs from the database (main thread).
    TDownloadExRatesThread(kelbo::TKelboDB& db, TExRatesService service);

    // Worker thread: sends the request and keeps the reply; touches only this object.
    // Nothing to ask: result 0 and an empty reply, nothing sent.
    void Execute(net::CancelToken& cancel);

    // Main thread, after a result of 0: stores the rate of every pair the reply
    // answers, all in one undo step that opens with the first rate stored (no step
    // when nothing is stored). Fills failedCodes with the codes of the currencies
    // none of whose pairs got a rate. Returns the number of rates stored.
    int ParseExRatesReply(kelbo::TKelboDB& db);

    TExRatesService service;
    std::u16string request; // the pair items joined by ","
    std::vector<TPair> pairs;
    std::string url;        // the address asked (set by Execute)
    int32_t result = 0;     // 0, a network result code (-1..-5), kExRatesBadStatus or kExRatesBadReply
    int32_t status = 0;     // HTTP status of the reply
    net::Failure failure = net::Failure::None;
    std::string reply;
    std::set<std::u16string> failedCodes;
    // The shown currencies marked for update whose code cannot be asked for (none, or
    // not letters only): they take part in no pair. Ids in display order; the
    // currencies window names them with the failed ones.
    std::vector<uint64_t> unaskable;
};

// What ParseExRatesReply does, for a reply and pairs kept apart from their request.
int ApplyExRatesReply(kelbo::TKelboDB& db, const std::string& reply,
                      const std::vector<TDownloadExRatesThread::TPair>& pairs, std::set<std::u16string>& failedCodes);

// The reply's rate for each pair (nullopt: no usable rate). A line counts for the
// item its label names (a label naming the item the other way round, "USDEUR" for
// EURUSD, gives the inverse rate); a line whose label names no item counts for the
// item of its place; a pair that two lines answer takes the first. The rate must read
// as a decimal number above 0. Line breaks CR LF, LF or CR.
std::vector<std::optional<double>> ReadExRatesReply(const std::string& reply,
                                                    const std::vector<TDownloadExRatesThread::TPair>& pairs);

using TExRatesDone = std::function<void(TDownloadExRatesThread&)>;

// Starts a download on the runner with the end handler (main thread; it runs for an
// empty request too, unless the runner is stopped first).
std::shared_ptr<net::Task> StartExRatesDownload(kelbo::TRequestRunner& runner, kelbo::TKelboDB& db,
                                                const TExRatesService& service, TExRatesDone done);

// The download after a database was opened: without a service address nothing starts
// (null). The reply is applied only while db still holds the database it was asked
// for (open, same database id, same file); then applied() runs. Failures are silent.
// whenFree, when given, runs the apply at a moment no other undo step may be hit by it
// (the main window holds it while an import attempt's step is open); empty: at once.
std::shared_ptr<net::Task> StartStartupExRatesDownload(kelbo::TRequestRunner& runner, TDataBase& db,
                                                       const TExRatesService& service, std::function<void()> applied,
                                                       std::function<void(std::function<void()>)> whenFree = {});

} // namespace KBUtils
