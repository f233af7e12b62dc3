/*
 * Carries requests to the service and turns the outcome into an answer body or a TarvikIDError.
 * callBytes builds the request and send passes it to attempt, which signs a copy with the server
 * clock's time, performs it and feeds the answer back to that clock. If this corrected the clock
 * and the service had complained of clock skew, send makes one more attempt. parseAnswer is a
 * separate step for bodies that hold JSON. The client keeps only a pointer to the clock, which
 * must outlive it.
 */
#include "service/TarvikIDClient.h"

#include "Version.h"
#include "service/DeviceProof.h"
#include "settings/SettingsStore.h"

namespace tarvik {

namespace {

// The error body of a failed answer: both members present as text.
struct ErrorBody {
    std::string error;
    std::string message;
};

std::optional<ErrorBody> errorBody(std::string_view body) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object. An HTML error page therefore ends as a plain httpStatus error in errorOf.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto error = json.find("error");
    const auto message = json.find("message");
    if (error == json.end() || message == json.end() || !error->is_string() ||
        !message->is_string()) {
        return std::nullopt;
    }
    return ErrorBody{error->get<std::string>(), message->get<std::string>()};
}

TarvikIDError errorOf(const HttpResponse& response) {
    if (const std::optional<ErrorBody> body = errorBody(response.body)) {
        return {response.status, body->error, body->message};
    }
    return TarvikIDError::httpStatus(response.status);
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

bool isLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

} // namespace

std::optional<std::string> TarvikIDClient::acceptedBaseURL(std::string_view url) {
    // Gives the host without its port: "localhost:8080/api" yields "localhost" and "[::1]:8080"
    // yields "[::1]". An empty result means that no usable host was found.
    const auto hostOf = [&](std::string_view rest) {
        // The path, query and fragment are cut off before the search for "@", so an "@" in the
        // path is not taken for user information.
        rest = rest.substr(0, rest.find_first_of("/?#"));
        if (rest.find('@') != std::string_view::npos) {
            return std::string_view(); // no user information in a base
        }
        // A bracketed address contains colons itself, so it ends at "]" and not at the first ":".
        // If the "]" is missing, npos + 1 wraps to 0 and the host comes out empty.
        if (rest.starts_with('[')) {
            return rest.substr(0, rest.find(']') + 1);
        }
        return rest.substr(0, rest.find(':'));
    };
    if (url.starts_with("https://") && !hostOf(url.substr(8)).empty()) {
        return std::string(url);
    }
    // Plain HTTP is accepted only for this machine. The whole host is compared, so a name that
    // merely begins with "localhost" is refused.
    if (url.starts_with("http://") && isLoopbackHost(hostOf(url.substr(7)))) {
        return std::string(url);
    }
    return std::nullopt;
}

std::string TarvikIDClient::baseURL(const SettingsStore& settings) {
    const std::optional<std::string> value = settings.stringValue(baseURLSetting);
    // A stored value that acceptedBaseURL refuses counts as no setting, and the default is used.
    const std::optional<std::string> accepted = value ? acceptedBaseURL(*value) : std::nullopt;
    return accepted.value_or(std::string(defaultBaseURL));
}

std::string TarvikIDClient::linkHost(const SettingsStore& settings) {
    const std::optional<std::string> value = settings.stringValue(linkHostSetting);
    return value && !value->empty() ? *value : std::string(defaultLinkHost);
}

std::string TarvikIDClient::clientApp() {
    return "linux/" + std::string(kAppShortVersion);
}

TarvikIDClient::TarvikIDClient(std::string baseURL, std::shared_ptr<const HttpTransport> session,
                               std::string app, ServerClock& clock)
    : m_baseURL(std::move(baseURL)), m_session(std::move(session)), m_app(std::move(app)),
      m_clock(&clock) {}

HttpRequest TarvikIDClient::request(std::string_view method, std::string_view path) const {
    // The base is a folder: the path goes after its last "/", keeping any path of its own.
    std::string url = m_baseURL;
    // The path should come without a leading "/", or the slash would be doubled: a base ending in
    // "api" and the path "v1" join as "api/v1".
    if (!url.ends_with('/')) {
        url += '/';
    }
    url += path;
    HttpRequest request;
    request.method = std::string(method);
    request.url = std::move(url);
    request.maxResponseBytes = maxAnswerBytes;
    return request;
}

TarvikIDClient::Attempt TarvikIDClient::attempt(const HttpRequest& request,
                                                const std::optional<Auth>& auth,
                                                std::stop_token stop) const {
    // Signing works on a copy so that the caller's request stays unsigned and send can pass it in
    // again for a new signature with a new time.
    HttpRequest signedRequest = request;
    if (auth) {
        if (const auto* bearer = std::get_if<Bearer>(&*auth)) {
            signedRequest.headers.set("Authorization", "Bearer " + bearer->credential.accessToken);
            DeviceProof::sign(signedRequest, bearer->credential.accessToken,
                              *bearer->credential.key, m_app, m_clock->now());
        } else {
            const auto& proof = std::get<Proof>(*auth);
            DeviceProof::sign(signedRequest, proof.credential, *proof.key, m_app, m_clock->now());
        }
    }
    HttpResult response = m_session->perform(signedRequest, stop);
    if (!response) {
        // Every transfer failure other than an answer over the size limit is reported as offline.
        throw response.failure() == TransferFailure::tooLarge ? TarvikIDError::tooLarge()
                                                               : TarvikIDError::offline();
    }
    // The clock learns from refused answers too, since the Date of a 403 is what makes the second
    // attempt in send possible. This has to happen before the response is moved out below.
    const bool moved = m_clock->update(&*response);
    return {.response = std::move(*response), .clockChanged = moved};
}

std::string TarvikIDClient::send(const HttpRequest& request, const std::optional<Auth>& auth,
                                 std::stop_token stop) const {
    Attempt first = attempt(request, auth, stop);
    const int status = first.response.status;
    if (isSuccess(status)) {
        return std::move(first.response.body);
    }
    // With a local clock 300 s slow and an offset of 0, the first answer moves the offset to about
    // 300, and the second attempt signs with the corrected time. If the clock did not move, a new
    // signature would carry much the same time, so the error is thrown at once.
    if (status == 403 && first.clockChanged) {
        const std::optional<ErrorBody> body = errorBody(first.response.body);
        if (body && body->error == "clock_skew") {
            Attempt second = attempt(request, auth, stop);
            if (isSuccess(second.response.status)) {
                return std::move(second.response.body);
            }
            // There is no third attempt; the caller sees the error of the second answer, which may
            // differ from the first.
            throw errorOf(second.response);
        }
    }
    throw errorOf(first.response);
}

std::string TarvikIDClient::encode(const nlohmann::ordered_json& body) {
    try {
        // dump throws when a string is not valid UTF-8; callers get the client's own error type
        // instead of the library's.
        return body.dump();
    } catch (const nlohmann::json::exception&) {
        throw TarvikIDEncodingError();
    }
}

nlohmann::json TarvikIDClient::parseAnswer(std::string_view body) {
    // An empty body is read as "{}", so an answer without content becomes an empty object and not
    // a decoding error.
    nlohmann::json json =
        nlohmann::json::parse(body.empty() ? std::string_view("{}") : body, nullptr, false);
    if (json.is_discarded()) {
        throw TarvikIDDecodingError();
    }
    return json;
}

std::string TarvikIDClient::callBytes(std::string_view method, std::string_view path,
                                      const std::optional<nlohmann::ordered_json>& body,
                                      const std::optional<Auth>& auth, std::stop_token stop,
                                      const Progress& progress, std::int64_t answerLimit) const {
    HttpRequest built = request(method, path);
    built.progress = progress;
    // Replaces the default limit that request() has set.
    built.maxResponseBytes = answerLimit;
    built.headers.set("Accept", "application/json");
    if (body) {
        // A body that cannot be encoded throws here, before anything is sent.
        built.body = encode(*body);
        built.headers.set("Content-Type", "application/json");
    }
    return send(built, auth, stop);
}

} // namespace tarvik
