#pragma once

#include "Error.h"
#include "service/DeviceKey.h"
#include "service/HttpTransport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class ServerClock;

/// Client of the generative-language service, reached through the AI proxy with the account's
/// token and a request proof. Blocking and stateless: run it on a worker thread.
class GeminiClient {
public:
    /// One turn of the conversation.
    struct Turn {
        enum class Role { user, model };
        Role role = Role::user;
        std::string text;

        bool operator==(const Turn&) const = default;
    };

    struct Reply {
        std::string text;
        std::optional<std::int64_t> totalTokens;
        /// The model that answered.
        std::string model;
    };

    /// A quota the service reported as exceeded.
    struct Quota {
        std::string id;
        std::optional<std::int64_t> value;
        std::optional<std::string> model;

        bool operator==(const Quota&) const = default;
        /// "20 dotazů za den".
        std::string label() const;
        bool isDaily() const { return id.find("PerDay") != std::string::npos; }
    };

    /// A refused or unusable answer; what() is the text for the user.
    class Failure : public Error {
    public:
        enum class Kind { rateLimited, http, badResponse, server, noKey };

        static Failure rateLimited(std::optional<double> retryAfter, std::vector<Quota> quotas,
                                   std::string message);
        static Failure http(int status, std::string message);
        static Failure badResponse(std::string text);
        static Failure server(std::string text);
        static Failure noKey();

        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        /// The service's message, or the reason of a bad answer.
        const std::string& message() const { return m_message; }
        const std::optional<double>& retryAfter() const { return m_retryAfter; }
        const std::vector<Quota>& quotas() const { return m_quotas; }

    private:
        Failure(Kind kind, std::string description, std::string message);

        Kind m_kind;
        int m_status = 0;
        std::string m_message;
        std::optional<double> m_retryAfter;
        std::vector<Quota> m_quotas;
    };

    /// No answer at all: no connection, a time-out, an answer too large, or a base that may not
    /// carry the account's token (invalidRequest); what() says which in Czech.
    class TransportError : public Error {
    public:
        TransportError(const std::string& message, TransferFailure reason)
            : Error(message), m_reason(reason) {}
        TransferFailure reason() const { return m_reason; }

    private:
        TransferFailure m_reason;
    };

    /// Yields the signed-in account's credential; throws when there is none.
    using CredentialProvider = std::function<TarvikIDCredential()>;

    /// Tried after the chosen model when the service does not know it.
    static const std::vector<std::string>& fallbackModels();
    /// The transport the assistant uses: 120 s without data ends a request.
    static std::shared_ptr<const HttpTransport> defaultSession();

    /// A client of the proxy path: empty key, the account's credential on every request.
    GeminiClient(std::string model, std::string baseURL, std::string app,
                 CredentialProvider credential,
                 std::shared_ptr<const HttpTransport> session = defaultSession());

    /// One generation: the system instruction, the turns (oldest first) and, with json, a JSON
    /// answer. Throws Failure, TransportError, the credential's error or DeviceKeyError.
    Reply generate(std::string_view system, const std::vector<Turn>& turns, bool json,
                   std::stop_token stop = {}) const;

    /// The JSON body of a generation.
    static std::string requestBody(std::string_view system, const std::vector<Turn>& turns,
                                   bool json);
    HttpRequest makeRequest(std::string_view path, const std::string& key,
                            const std::optional<std::string>& body) const;
    /// Sends (signing on the credential path, once more after a clock correction with 403)
    /// and checks the answer; the body of a successful one.
    std::string send(const HttpRequest& request, std::stop_token stop) const;
    static void checkResponse(const HttpResponse& response);
    static Reply parseReply(std::string_view body);

    std::string apiKey;
    std::string model;
    std::string baseURL;
    std::shared_ptr<const HttpTransport> session;
    std::map<std::string, std::string> headers;
    std::optional<CredentialProvider> credential;
    std::string app;
    ServerClock* clock;

private:
    std::string requestKey() const;
    std::string sendOnce(const HttpRequest& request, std::stop_token stop, bool mayResend) const;
};

} // namespace tarvik
