/*
 * Sends a conversation to Gemini's generateContent method and turns the answer into a Reply or an
 * exception. generate prepares the key and body once, then runs makeRequest, send and parseReply
 * for one model after another, moving on only when a model is not found. sendOnce adds the
 * account's token and signature when a credential provider is set, and may repeat a refused
 * request once after the clock was corrected. A missing answer becomes a TransportError; an error
 * status or unusable answer becomes a Failure with a Czech description. The clock comes from
 * ServerClock::shared().
 */
#include "ai/GeminiClient.h"

#include "ai/PlanText.h"
#include "service/CurlTransport.h"
#include "service/DeviceProof.h"
#include "service/ServerClock.h"
#include "service/ServicePaths.h"
#include "service/TarvikIDClient.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace tarvik {

namespace {

using Json = nlohmann::json;

/// The body an answer may have at most; a longer one is no answer of ours.
constexpr std::int64_t maxAnswerBytes = 16 * 1024 * 1024;

/// What the user reads when no answer came.
const char* transportText(TransferFailure failure) {
    // Every case is listed and there is no default. invalidRequest leaves the switch, so the last
    // return also covers a value outside the list.
    switch (failure) {
    case TransferFailure::noConnection:
        return "Ke službě AI se nepodařilo připojit. Zkontroluj připojení k internetu.";
    case TransferFailure::hostNotFound:
        return "Adresu služby AI se nepodařilo najít. Zkontroluj připojení k internetu.";
    case TransferFailure::timedOut:
        return "Služba AI neodpověděla včas (vypršel čas).";
    case TransferFailure::tls:
        return "Zabezpečené spojení se službou AI se nepodařilo ověřit.";
    case TransferFailure::cutOff:
        return "Odpověď služby AI se přerušila.";
    case TransferFailure::stopped:
        return "Požadavek na službu AI byl zrušen.";
    case TransferFailure::tooLarge:
        return "Odpověď služby AI je příliš velká.";
    case TransferFailure::invalidRequest:
        break;
    }
    return "Adresa služby AI je neplatná.";
}

/// A short Czech phrase for a status the service sent without a message.
std::string statusPhrase(int status) {
    static const std::map<int, const char*> phrases{{400, "chybný požadavek"},
                                                    {401, "nepřihlášeno"},
                                                    {403, "přístup odepřen"},
                                                    {404, "nenalezeno"},
                                                    {408, "vypršel čas požadavku"},
                                                    {413, "požadavek je příliš velký"},
                                                    {429, "příliš mnoho požadavků"},
                                                    {500, "vnitřní chyba serveru"},
                                                    {502, "chybná brána"},
                                                    {503, "služba je nedostupná"},
                                                    {504, "brána nestihla odpovědět"}};
    const auto found = phrases.find(status);
    if (found != phrases.end()) {
        return found->second;
    }
    // Statuses without a phrase of their own are told apart by range only: 599 is a server error,
    // 418 and also a redirect such as 302 a request error.
    return status >= 500 ? "chyba serveru" : "chyba požadavku";
}

// Reads a delay such as "34.5s" as 34.5. The letter is trimmed from both ends, and the rest must
// be a number as a whole, so "1m" or "s" gives none.
std::optional<double> seconds(std::string text) {
    while (!text.empty() && text.front() == 's') {
        text.erase(text.begin());
    }
    while (!text.empty() && text.back() == 's') {
        text.pop_back();
    }
    double value = 0;
    // from_chars expects a decimal point whatever the system locale is. It also accepts "inf" and
    // "nan", which the finite test below turns away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Serialising a string with nlohmann's default error handler throws on invalid UTF-8, which makes
// dump() the check here. A cut that is not valid as a whole gives an empty text.
std::string validUtf8Prefix(std::string_view body, std::size_t bytes) {
    const std::string cut(body.substr(0, bytes));
    try {
        (void)Json(cut).dump();
        return cut;
    } catch (const Json::exception&) {
        return {};
    }
}

// Builds the text the user reads for each kind of failure. The short kinds return from the switch;
// a rate limit leaves it and is put together from the quotas and the delay.
std::string describe(GeminiClient::Failure::Kind kind, int status, const std::string& message,
                     const std::optional<double>& retryAfter,
                     const std::vector<GeminiClient::Quota>& quotas) {
    using Kind = GeminiClient::Failure::Kind;
    switch (kind) {
    case Kind::http:
        return "Gemini odpověděl chybou " + std::to_string(status) + ": " + message;
    case Kind::badResponse:
        return "Nečekaná odpověď Gemini: " + message;
    case Kind::server:
        return message;
    case Kind::noKey:
        return "Chybí API klíč Gemini (AI Studio ▸ Get API key).";
    case Kind::rateLimited:
        break;
    }
    std::string text = "Vyčerpaný limit zdarma.";
    if (!quotas.empty()) {
        std::string labels;
        for (const GeminiClient::Quota& quota : quotas) {
            labels += (labels.empty() ? "" : ", ") + quota.label();
        }
        text += " Limit free tieru: " + labels + ".";
    }
    // The delay is rounded up, so 34.2 seconds reads "35 s" and the user is not told to retry too
    // early. The note about the daily limit appears only when no delay is known.
    if (retryAfter) {
        text += " Zkus to znovu za " +
                std::to_string(static_cast<std::int64_t>(std::ceil(*retryAfter))) + " s.";
    } else if (std::any_of(quotas.begin(), quotas.end(),
                           [](const GeminiClient::Quota& q) { return q.isDaily(); })) {
        text += " Denní limit se obnoví o půlnoci (pacifického času, u nás v 9:00).";
    }
    return text;
}

} // namespace

// Describes the quota from its value and from words found in its id. An id with "Token" and
// "PerMinute" and the value 250000 gives "250000 tokenů za minutu"; an id with just "PerDay" and
// the value 20 gives "20 dotazů za den". Without a value or a known period that word is left out.
std::string GeminiClient::Quota::label() const {
    std::vector<std::string> words;
    if (value) {
        words.push_back(std::to_string(*value));
    }
    words.push_back(id.find("Token") != std::string::npos ? "tokenů" : "dotazů");
    if (id.find("PerDay") != std::string::npos) {
        words.push_back("za den");
    } else if (id.find("PerMinute") != std::string::npos) {
        words.push_back("za minutu");
    }
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The base class gets the full description for the user, while m_message keeps the bare message.
GeminiClient::Failure::Failure(Kind kind, std::string description, std::string message)
    : Error(description), m_kind(kind), m_message(std::move(message)) {}

GeminiClient::Failure GeminiClient::Failure::rateLimited(std::optional<double> retryAfter,
                                                         std::vector<Quota> quotas,
                                                         std::string message) {
    Failure failure(Kind::rateLimited,
                    describe(Kind::rateLimited, 429, message, retryAfter, quotas),
                    std::move(message));
    failure.m_status = 429;
    failure.m_retryAfter = retryAfter;
    // The quotas are moved only now, because describe() had to read them above.
    failure.m_quotas = std::move(quotas);
    return failure;
}

GeminiClient::Failure GeminiClient::Failure::http(int status, std::string message) {
    Failure failure(Kind::http, describe(Kind::http, status, message, {}, {}), message);
    failure.m_status = status;
    return failure;
}

GeminiClient::Failure GeminiClient::Failure::badResponse(std::string text) {
    return {Kind::badResponse, describe(Kind::badResponse, 0, text, {}, {}), text};
}

// The text goes to the user without a prefix, so it must already be a complete sentence from the
// service.
GeminiClient::Failure GeminiClient::Failure::server(std::string text) {
    return {Kind::server, text, text};
}

GeminiClient::Failure GeminiClient::Failure::noKey() {
    return {Kind::noKey, describe(Kind::noKey, 0, {}, {}, {}), {}};
}

// Models that generate tries after the chosen one, in this order.
const std::vector<std::string>& GeminiClient::fallbackModels() {
    static const std::vector<std::string> models{"gemini-flash-lite-latest",
                                                 "gemini-3.5-flash-lite", "gemini-3.1-flash-lite",
                                                 "gemini-flash-latest"};
    return models;
}

// Created on the first call and shared by everyone who asks for it afterwards. The shared_ptr is
// to a const transport, so clients can use it but not reconfigure it.
std::shared_ptr<const HttpTransport> GeminiClient::defaultSession() {
    static const std::shared_ptr<const HttpTransport> session =
        std::make_shared<CurlTransport>(CurlTimeouts{.connect = std::chrono::seconds(60),
                                                     .idle = std::chrono::seconds(120),
                                                     .transfer = std::chrono::minutes(10)});
    return session;
}

// Inside the parentheses each name means the parameter, which is moved into the member of the same
// name. The clock is a plain pointer to the shared instance and is not owned.
GeminiClient::GeminiClient(std::string model, std::string baseURL, std::string app,
                           CredentialProvider credential,
                           std::shared_ptr<const HttpTransport> session)
    : model(std::move(model)), baseURL(std::move(baseURL)), session(std::move(session)),
      credential(std::move(credential)), app(std::move(app)), clock(&ServerClock::shared()) {}

// With an account the key stays empty, because sendOnce fills the header with the access token.
// Otherwise an empty API key throws before anything is sent.
std::string GeminiClient::requestKey() const {
    if (credential) {
        return {};
    }
    if (apiKey.empty()) {
        throw Failure::noKey();
    }
    return apiKey;
}

std::string GeminiClient::requestBody(std::string_view system, const std::vector<Turn>& turns,
                                      bool json) {
    Json contents = Json::array();
    for (const Turn& turn : turns) {
        // The turns keep their order, and a turn that is not the user's is sent as "model".
        // Json::array is spelled out so that nlohmann builds a list with one object instead of
        // guessing from the braces.
        contents.push_back({{"role", turn.role == Turn::Role::user ? "user" : "model"},
                            {"parts", Json::array({{{"text", turn.text}}})}});
    }
    // JSON answers get the lower temperature, which makes the output less varied; free text gets
    // more room.
    Json config = {{"temperature", json ? 0.3 : 0.6}};
    if (json) {
        config["responseMimeType"] = "application/json";
    }
    const Json body = {{"contents", std::move(contents)},
                       {"systemInstruction", {{"parts", Json::array({{{"text", system}}})}}},
                       {"generationConfig", std::move(config)}};
    // Texts that are not UTF-8 are carried with replacement characters rather than failing.
    return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

HttpRequest GeminiClient::makeRequest(std::string_view path, const std::string& key,
                                      const std::optional<std::string>& body) const {
    HttpRequest request;
    // The path is appended after exactly one added slash if needed: "base" and "base/" both lead
    // to "base/models/…".
    std::string url = baseURL;
    if (!url.ends_with('/')) {
        url += '/';
    }
    request.url = url + std::string(path);
    // The key is set before the client's own headers, so those are applied later. In account mode
    // this value is empty until sendOnce replaces it.
    request.headers.set("x-goog-api-key", key);
    for (const auto& [name, value] : headers) {
        request.headers.set(name, value);
    }
    // Without a body the method and content type are left as HttpRequest has them.
    if (body) {
        request.method = "POST";
        request.body = *body;
        request.headers.set("Content-Type", "application/json");
    }
    return request;
}

// Starts the first attempt, the only one that may lead to a resend.
std::string GeminiClient::send(const HttpRequest& request, std::stop_token stop) const {
    return sendOnce(request, stop, true);
}

std::string GeminiClient::sendOnce(const HttpRequest& request, std::stop_token stop,
                                   bool mayResend) const {
    // The token and signature are written into a copy. A resend starts again from the unsigned
    // request and gets a fresh signature.
    HttpRequest copy = request;
    if (credential) {
        // The account's token goes only where it cannot be read on the way.
        if (!TarvikIDClient::acceptedBaseURL(baseURL)) {
            throw TransportError("Adresa služby AI není https ani tento počítač, přihlašovací "
                                 "údaje se na ni neposílají.",
                                 TransferFailure::invalidRequest);
        }
        // The provider is asked on every attempt, so a resend uses the credential that is current
        // then. The key it returns must be set, because it is dereferenced for signing.
        const TarvikIDCredential account = (*credential)();
        copy.headers.set("x-goog-api-key", account.accessToken);
        // The proof carries the time of the server clock, not of the local one; this is why a
        // corrected clock can turn a refusal into success.
        DeviceProof::sign(copy, account.accessToken, *account.key, app, clock->now());
    }
    copy.maxResponseBytes = maxAnswerBytes;
    const HttpResult response = session->perform(copy, stop);
    // This branch means that no complete answer came. An answer with an error status goes on to
    // checkResponse.
    if (!response) {
        throw TransportError(transportText(response.failure()), response.failure());
    }
    // The order of the conditions matters: in account mode the clock sees every answer, whatever
    // its status. Only a 403 for which update() returned true leads to a resend, and mayResend is
    // false there, so the recursion ends after one step. A second 403 falls through to
    // checkResponse.
    if (credential && clock->update(&*response) && response->status == 403 && mayResend) {
        // Refused for a stale proof time: the clock is corrected now, so one more try.
        return sendOnce(request, stop, false);
    }
    checkResponse(*response);
    return response->body;
}

// Returns for a status from 200 to 299 and throws for any other. The message comes from the
// "error" object of the body if there is one.
void GeminiClient::checkResponse(const HttpResponse& response) {
    if (response.status >= 200 && response.status <= 299) {
        return;
    }
    // With exceptions switched off a body that is not JSON gives a discarded value. It is not an
    // object, so the error stays null and the status phrase is used.
    const Json body = Json::parse(response.body, nullptr, false);
    const Json* error = nullptr;
    if (body.is_object()) {
        const auto found = body.find("error");
        if (found != body.end() && found->is_object()) {
            // Points into body, which must live as long as this pointer and the results of
            // member() are used.
            error = &*found;
        }
    }
    const auto member = [&](const char* key) -> const Json* {
        if (error == nullptr) {
            return nullptr;
        }
        const auto found = error->find(key);
        return found != error->end() ? &*found : nullptr;
    };
    const Json* messageValue = member("message");
    const std::string message = messageValue && messageValue->is_string()
                                    ? messageValue->get<std::string>()
                                    : statusPhrase(response.status);
    const Json* status = member("status");
    // This status marks a message meant for the user as it stands. It is tested before 429, so
    // such a message wins over the quota text.
    if (status && status->is_string() && status->get<std::string>() == "TARVIK") {
        throw Failure::server(message);
    }
    if (response.status != 429) {
        throw Failure::http(response.status, message);
    }
    std::optional<double> retryAfter;
    std::vector<Quota> quotas;
    const Json* details = member("details");
    // A missing or malformed list is replaced by an empty array, so a 429 still ends as a rate
    // limit, just without quotas and delay.
    for (const Json& detail : details && details->is_array() ? *details : Json::array()) {
        if (!detail.is_object()) {
            continue;
        }
        // The typed value() throws when the member exists with another type. It is therefore read
        // as Json first and as a string only after the check.
        const std::string type = detail.value("@type", Json("")).is_string()
                                     ? detail.value("@type", std::string())
                                     : std::string();
        // Only the end of the type name is compared, so whatever stands before it does not matter.
        if (type.ends_with("QuotaFailure")) {
            const auto violations = detail.find("violations");
            if (violations == detail.end() || !violations->is_array()) {
                continue;
            }
            for (const Json& violation : *violations) {
                if (!violation.is_object()) {
                    continue;
                }
                // Missing or oddly typed fields keep their defaults, and the quota is still
                // listed.
                Quota quota;
                if (const auto id = violation.find("quotaId");
                    id != violation.end() && id->is_string()) {
                    quota.id = id->get<std::string>();
                }
                if (const auto value = violation.find("quotaValue"); value != violation.end()) {
                    // The limit is accepted as text such as "20" and as the integer 20. Any other
                    // type leaves the value unset.
                    if (value->is_string()) {
                        quota.value = PlanText::signedDecimal(value->get<std::string>());
                    } else if (value->is_number_integer()) {
                        quota.value = value->get<std::int64_t>();
                    }
                }
                // The model is read only when all dimensions are strings, so the
                // get<std::string>() below cannot throw.
                if (const auto dims = violation.find("quotaDimensions");
                    dims != violation.end() && dims->is_object() &&
                    std::all_of(dims->begin(), dims->end(),
                                [](const Json& v) { return v.is_string(); })) {
                    if (const auto modelName = dims->find("model"); modelName != dims->end()) {
                        quota.model = modelName->get<std::string>();
                    }
                }
                quotas.push_back(std::move(quota));
            }
        } else if (type.ends_with("RetryInfo")) {
            const auto delay = detail.find("retryDelay");
            // "34s" gives 34. A delay that is missing or unreadable gives none, and a later
            // RetryInfo replaces an earlier one.
            retryAfter = delay != detail.end() && delay->is_string()
                             ? seconds(delay->get<std::string>())
                             : std::nullopt;
        }
    }
    throw Failure::rateLimited(retryAfter, std::move(quotas), message);
}

GeminiClient::Reply GeminiClient::parseReply(std::string_view body) {
    const Json root = Json::parse(body.begin(), body.end(), nullptr, false);
    if (!root.is_object()) {
        // An answer that is no JSON object is quoted with at most its first 200 bytes, which keeps
        // a long error page out of the message.
        throw Failure::badResponse(validUtf8Prefix(body, 200));
    }
    // Only the first candidate is used. The pointer stays null when there is none, and the checks
    // below then skip to the prompt feedback.
    const Json* first = nullptr;
    if (const auto candidates = root.find("candidates");
        candidates != root.end() && candidates->is_array() && !candidates->empty() &&
        candidates->front().is_object()) {
        first = &candidates->front();
    }
    std::string text;
    if (first != nullptr) {
        const auto content = first->find("content");
        if (content != first->end() && content->is_object()) {
            const auto parts = content->find("parts");
            if (parts != content->end() && parts->is_array()) {
                for (const Json& part : *parts) {
                    // Parts flagged as thoughts are the model's reasoning and do not belong in the
                    // answer. The texts of the others are joined without a separator.
                    if (!part.is_object() || part.value("thought", Json(false)) == Json(true)) {
                        continue;
                    }
                    if (const auto piece = part.find("text");
                        piece != part.end() && piece->is_string()) {
                        text += piece->get<std::string>();
                    }
                }
            }
        }
    }
    // Any text makes a reply; the finish reason is looked at only when there is none.
    if (!text.empty()) {
        Reply reply{std::move(text), std::nullopt, {}};
        if (const auto usage = root.find("usageMetadata");
            usage != root.end() && usage->is_object()) {
            // The token count is optional, so an answer without it still succeeds. The model name
            // is filled in by generate.
            if (const auto total = usage->find("totalTokenCount");
                total != usage->end() && total->is_number_integer()) {
                reply.totalTokens = total->get<std::int64_t>();
            }
        }
        return reply;
    }
    // Without text the most specific reason becomes the message: first why the candidate ended,
    // then why the prompt was blocked, and last a general note about an empty answer.
    if (first != nullptr) {
        if (const auto reason = first->find("finishReason");
            reason != first->end() && reason->is_string()) {
            throw Failure::badResponse(reason->get<std::string>());
        }
    }
    if (const auto feedback = root.find("promptFeedback");
        feedback != root.end() && feedback->is_object()) {
        if (const auto reason = feedback->find("blockReason");
            reason != feedback->end() && reason->is_string()) {
            throw Failure::badResponse(reason->get<std::string>());
        }
    }
    throw Failure::badResponse("prázdná odpověď");
}

GeminiClient::Reply GeminiClient::generate(std::string_view system, const std::vector<Turn>& turns,
                                           bool json, std::stop_token stop) const {
    // Comes first, so that a missing key throws before a body is built or a request sent.
    const std::string key = requestKey();
    const std::string body = requestBody(system, turns, json);
    // The chosen model goes first and is not repeated. If it is one of the four fallbacks the list
    // has four entries, otherwise five.
    std::vector<std::string> models{model};
    for (const std::string& fallback : fallbackModels()) {
        if (std::find(models.begin(), models.end(), fallback) == models.end()) {
            models.push_back(fallback);
        }
    }
    // The loop has no end condition: each pass returns, throws or moves on, and the last model
    // cannot move on, so the index stays within the list.
    for (std::size_t i = 0;; ++i) {
        try {
            // The body does not name the model, so the same text serves every attempt and only the
            // path changes.
            const HttpRequest request = makeRequest(
                "models/" + ServicePaths::queryComponent(models[i]) + ":generateContent", key, body);
            Reply reply = parseReply(send(request, stop));
            reply.model = models[i];
            return reply;
        } catch (const Failure& failure) {
            // Only a 404 leads to the next model. Rate limits, unusable answers and other statuses
            // end the call at once, as does a TransportError, which is not caught here.
            if (failure.kind() != Failure::Kind::http || failure.status() != 404 ||
                i + 1 == models.size()) {
                // The bare throw passes on the original failure, so after the last model the
                // caller sees that model's 404.
                throw;
            }
        }
    }
}

} // namespace tarvik
