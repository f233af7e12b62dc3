#pragma once

#include "service/DeviceKey.h"
#include "service/HttpRequest.h"
#include "service/HttpTransport.h"
#include "service/ServerClock.h"
#include "service/TarvikIDError.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarvik {

class SettingsStore;
struct ExtensionPackage;
struct OrvaneAlarmMail;
struct OrvaneDeviceCredential;
struct OrvaneDeviceInfo;
struct OrvanePublicSession;

/// The client of the online service: builds every request below the base URL, signs it,
/// sends it and turns the answer into its body or a TarvikIDError. A plain value without state
/// of its own; calls block and may run on any thread, any number at once.
class TarvikIDClient {
public:
    /// The answer type of calls whose answer carries nothing; the body is never read.
    struct Empty {};
    /// A bearer access token with the proof signed over it.
    struct Bearer {
        TarvikIDCredential credential;
    };
    /// Only the proof, signed with the key over the credential text.
    struct Proof {
        DeviceKeyPtr key;
        std::string credential;
    };
    /// How a request is authorised; a call may also pass none.
    using Auth = std::variant<Bearer, Proof>;

    // Account records (AccountRecords.h).
    struct Config;
    struct Device;
    struct Profile;
    struct Session;
    struct DeviceInfo;
    enum class RegistrationStatus;
    struct AIUsage;
    struct AIModelChoice;
    // Cloud project records (CloudRecords.h).
    struct CloudProject;
    struct CloudQuota;
    struct CloudListing;
    struct CloudContent;
    struct CloudVersion;
    struct CloudMember;
    struct CloudChange;
    struct CloudChanges;
    struct CloudUpload;
    // Store and saved-block records (StoreRecords.h).
    struct StoreItem;
    struct StoreListing;
    struct SavedBlock;
    struct SavedBlockListing;
    struct SavedBlockContent;
    // Visualisation records (OrvaneServiceRecords.h).
    struct Claim;
    struct Publish;
    struct Publication;
    struct DeviceRegistration;

    static constexpr std::string_view defaultBaseURL = "https://id.tarvik.cz/";
    /// The setting that names another base, also as a launch argument.
    static constexpr std::string_view baseURLSetting = "TarvikIDBaseURL";
    /// The base when it is https, or http to this computer (127.0.0.1, ::1, localhost).
    static std::optional<std::string> acceptedBaseURL(std::string_view url);
    /// The setting's base when it is accepted, else the default.
    static std::string baseURL(const SettingsStore& settings);
    /// The host name of the service's public visualisation pages, named in the texts that tell
    /// the user where a public link or a board's visualisation will be seen.
    static constexpr std::string_view defaultLinkHost = "vizualizace.tarvik.cz";
    static constexpr std::string_view linkHostSetting = "OrvaneLinkHost";
    /// The setting's host when it names one, else the default.
    static std::string linkHost(const SettingsStore& settings);
    /// "linux/" + the short application version: the client string of the proof.
    static std::string clientApp();

    TarvikIDClient(std::string baseURL, std::shared_ptr<const HttpTransport> session,
                   std::string app, ServerClock& clock = ServerClock::shared());

    const std::string& baseURL() const { return m_baseURL; }
    const std::string& app() const { return m_app; }

    /// The largest answer of a JSON call.
    static constexpr std::int64_t maxAnswerBytes = std::int64_t(16) << 20;
    /// The largest project file, preview picture or add-on package the service hands out.
    static constexpr std::int64_t maxContentBytes = std::int64_t(256) << 20;
    /// The largest JSON answer that carries such content in Base64.
    static constexpr std::int64_t maxContentAnswerBytes = maxContentBytes / 3 * 4 + maxAnswerBytes;

    /// A request for the method and a path below the base ("v1/me"), without headers; its
    /// answer may take up to maxAnswerBytes.
    HttpRequest request(std::string_view method, std::string_view path) const;

    /// One signed transfer and whether its answer moved the server clock by more than 30 s.
    struct Attempt {
        HttpResponse response;
        bool clockChanged = false;
    };
    Attempt attempt(const HttpRequest& request, const std::optional<Auth>& auth,
                    std::stop_token stop = {}) const;
    /// Sends the request and returns the body of a 2xx answer; resends once after a 403
    /// "clock_skew" that moved the clock. Throws TarvikIDError, or the key's DeviceKeyError.
    std::string send(const HttpRequest& request, const std::optional<Auth>& auth,
                     std::stop_token stop = {}) const;

    /// Told, on the calling thread, how far a transfer has come; empty: nobody listens.
    using Progress = std::function<void(const TransferProgress&)>;

    /// The JSON call: "Accept" JSON, the body (when given) as compact JSON with its
    /// "Content-Type", the answer decoded as Answer (an empty body read as "{}"; Empty reads
    /// nothing). An answer beyond `answerLimit` bytes is refused as too large. Throws what send
    /// throws, TarvikIDEncodingError or TarvikIDDecodingError.
    template <class Answer>
    Answer call(std::string_view method, std::string_view path,
                const std::optional<nlohmann::ordered_json>& body, const std::optional<Auth>& auth,
                std::stop_token stop = {}, const Progress& progress = {},
                std::int64_t answerLimit = maxAnswerBytes) const {
        const std::string bytes =
            callBytes(method, path, body, auth, stop, progress, answerLimit);
        if constexpr (std::is_same_v<Answer, Empty>) {
            return {};
        } else {
            return decode<Answer>(bytes);
        }
    }

    // ---- Account, device and AI calls (each throws what call throws) ----

    Config config(std::stop_token stop = {}) const;
    /// The parent's e-mail is left out when absent.
    RegistrationStatus registerAccount(const std::string& email, const std::string& password,
                                       const std::string& displayName, const std::string& birthDate,
                                       const std::optional<std::string>& parentEmail,
                                       const std::string& locale, std::stop_token stop = {}) const;
    /// Signs in with the proof of the key alone; the device goes out with the key's public key.
    Session login(const std::string& email, const std::string& password, Device device,
                  const DeviceKeyPtr& key, std::stop_token stop = {}) const;
    /// A new session for the refresh token, proved with the key over the token.
    Session refresh(const std::string& refreshToken, const DeviceKeyPtr& key,
                    std::stop_token stop = {}) const;
    void logout(const TarvikIDCredential& credential, std::stop_token stop = {}) const;
    void resendVerification(const std::string& email, std::stop_token stop = {}) const;
    void forgotPassword(const std::string& email, std::stop_token stop = {}) const;
    Profile profile(const TarvikIDCredential& credential, std::stop_token stop = {}) const;
    /// Each value is left out of the body when absent.
    Profile updateProfile(const TarvikIDCredential& credential,
                          const std::optional<std::string>& displayName,
                          const std::optional<std::string>& locale,
                          std::stop_token stop = {}) const;
    void deleteAccount(const TarvikIDCredential& credential, const std::string& password,
                       std::stop_token stop = {}) const;
    AIUsage aiUsage(const TarvikIDCredential& credential, std::stop_token stop = {}) const;
    std::vector<AIModelChoice> aiModels(const TarvikIDCredential& credential,
                                        std::stop_token stop = {}) const;
    std::vector<DeviceInfo> devices(const TarvikIDCredential& credential,
                                    std::stop_token stop = {}) const;
    /// The device's id goes into the path in upper case.
    void removeDevice(const DeviceInfo& device, const TarvikIDCredential& credential,
                      std::stop_token stop = {}) const;

    // ---- Cloud projects (each with the account's bearer credential) ----

    /// The library outside the trash, or the trash; with a non-empty query the matches.
    CloudListing listProjects(bool trash, const std::optional<std::string>& query,
                              const TarvikIDCredential& credential,
                              std::stop_token stop = {}) const;
    CloudProject createProject(const std::string& name, const std::vector<std::uint8_t>& content,
                               const TarvikIDCredential& credential, std::stop_token stop = {},
                               const Progress& progress = {}) const;
    CloudContent downloadProject(const std::string& id, const TarvikIDCredential& credential,
                                 std::stop_token stop = {}, const Progress& progress = {}) const;
    /// Fails with "conflict" when the service holds a newer revision than the base.
    CloudProject saveProject(const std::string& id, const std::vector<std::uint8_t>& content,
                             std::int64_t baseRevision, const TarvikIDCredential& credential,
                             std::stop_token stop = {}, const Progress& progress = {}) const;
    CloudProject renameProject(const std::string& id, const std::string& name,
                               const TarvikIDCredential& credential,
                               std::stop_token stop = {}) const;
    CloudProject changeProject(const std::string& id, const CloudChange& change,
                               const TarvikIDCredential& credential,
                               std::stop_token stop = {}) const;
    /// Into the trash, or for good.
    void deleteProject(const std::string& id, bool permanently,
                       const TarvikIDCredential& credential, std::stop_token stop = {}) const;
    CloudProject restoreProject(const std::string& id, const TarvikIDCredential& credential,
                                std::stop_token stop = {}) const;

    // ---- Sharing, history, previews and the change feed (bearer credential) ----

    /// Projects other accounts share with this one, with role and owner name.
    std::vector<CloudProject> listShared(const TarvikIDCredential& credential,
                                         std::stop_token stop = {}) const;
    void leaveShared(const std::string& id, const TarvikIDCredential& credential,
                     std::stop_token stop = {}) const;
    std::vector<CloudMember> listMembers(const std::string& id,
                                         const TarvikIDCredential& credential,
                                         std::stop_token stop = {}) const;
    /// The members after the invitation; role "read" or "edit".
    std::vector<CloudMember> addMember(const std::string& id, const std::string& email,
                                       const std::string& role,
                                       const TarvikIDCredential& credential,
                                       std::stop_token stop = {}) const;
    std::vector<CloudMember> removeMember(const std::string& id, const std::string& email,
                                          const TarvikIDCredential& credential,
                                          std::stop_token stop = {}) const;
    /// The project with its shareURL.
    CloudProject createShareLink(const std::string& id, const TarvikIDCredential& credential,
                                 std::stop_token stop = {}) const;
    CloudProject revokeShareLink(const std::string& id, const TarvikIDCredential& credential,
                                 std::stop_token stop = {}) const;
    std::vector<CloudVersion> listVersions(const std::string& id,
                                           const TarvikIDCredential& credential,
                                           std::stop_token stop = {}) const;
    CloudContent downloadVersion(const std::string& id, std::int64_t revision,
                                 const TarvikIDCredential& credential,
                                 std::stop_token stop = {}) const;
    /// The PNG bytes as the raw body; any 2xx answer completes.
    void uploadPreview(const std::string& id, const std::vector<std::uint8_t>& picture,
                       const TarvikIDCredential& credential, std::stop_token stop = {}) const;
    /// The answer's bytes as they come.
    std::vector<std::uint8_t> downloadPreview(const std::string& id,
                                              const TarvikIDCredential& credential,
                                              std::stop_token stop = {}) const;
    /// Whether the library changed since the cursor (none before the first request).
    CloudChanges changesSince(const std::optional<std::string>& cursor,
                              const TarvikIDCredential& credential,
                              std::stop_token stop = {}) const;

    // ---- The extension store and the blocks kept in the account ----
    // A store id goes into the path only when StoreManifest::isValidID accepts it; any other
    // is refused before sending (status 0, "invalid_id").

    StoreListing listStore(const Auth& auth, std::stop_token stop = {}) const;
    /// The whole listing after the change.
    StoreListing installExtension(const std::string& id, const Auth& auth,
                                  std::stop_token stop = {}) const;
    StoreListing uninstallExtension(const std::string& id, const Auth& auth,
                                    std::stop_token stop = {}) const;
    ExtensionPackage storeContent(const std::string& id, const Auth& auth,
                                  std::stop_token stop = {}) const;
    SavedBlockListing listBlocks(const Auth& auth, std::stop_token stop = {}) const;
    SavedBlockContent downloadBlock(const std::string& id, const Auth& auth,
                                    std::stop_token stop = {}) const;
    /// Uploads a new block; its content is the package of the saved-block archive.
    SavedBlock createBlock(const std::string& name, const std::string& kind,
                           const std::string& summary, const std::string& profile,
                           const std::string& content, const Auth& auth,
                           std::stop_token stop = {}) const;
    /// A new revision on top of the base; fails with "conflict" or "name_taken".
    SavedBlock updateBlock(const std::string& id, const std::optional<std::string>& name,
                           const std::string& summary, const std::string& profile,
                           const std::string& content, std::int64_t baseRevision, const Auth& auth,
                           std::stop_token stop = {}) const;
    void deleteBlock(const std::string& id, const Auth& auth, std::stop_token stop = {}) const;

    // ---- Public links, alarm e-mail and boards of the visualisation ----
    // A session name goes into a path only when ServicePaths::sessionName accepts it, a board
    // id only as an upper-case UUID; others are refused before sending.

    /// Claims the name; a reply whose name could not go into a path is refused.
    OrvanePublicSession createOrvaneSession(const std::string& name, const Auth& auth,
                                            std::stop_token stop = {}) const;
    /// An answer that cannot be read gives no writes and 0 viewers, not an error.
    Publication publishOrvaneSession(const std::string& name, const Publish& publish,
                                     const Auth& auth, std::stop_token stop = {}) const;
    void deleteOrvaneSession(const std::string& name, const Auth& auth,
                             std::stop_token stop = {}) const;
    void sendOrvaneAlarmMail(const OrvaneAlarmMail& mail, const Auth& auth,
                             std::stop_token stop = {}) const;
    OrvaneDeviceCredential registerOrvaneDevice(const DeviceRegistration& registration,
                                                const Auth& auth, std::stop_token stop = {}) const;
    std::vector<OrvaneDeviceInfo> orvaneDevices(const Auth& auth, std::stop_token stop = {}) const;
    void deleteOrvaneDevice(const std::string& id, const Auth& auth,
                            std::stop_token stop = {}) const;
    void resumeOrvaneDevice(const std::string& id, const Auth& auth,
                            std::stop_token stop = {}) const;

    // ---- Add-ons ----

    /// The add-on's package bytes as they come, asked for this platform and program version;
    /// a name that AddonPackage::isValidName refuses is not sent (status 0, "invalid_name"),
    /// and an answer over AddonPackage::maxPackageBytes is refused unread.
    std::string addonPackage(const std::string& name, const Auth& auth,
                             std::stop_token stop = {}) const;

    /// Reads an answer body as the record: an empty body as "{}"; throws
    /// TarvikIDDecodingError.
    template <class Answer> static Answer decode(std::string_view body) {
        return decodeWith(body, [](const nlohmann::json& json) { return read<Answer>(json); });
    }

    /// The compact JSON text of a request body; throws TarvikIDEncodingError.
    static std::string encode(const nlohmann::ordered_json& body);

private:
    template <class T> struct IsList : std::false_type {};
    template <class T> struct IsList<std::vector<T>> : std::true_type {};

    template <class T> static T read(const nlohmann::json& json) {
        if constexpr (IsList<T>::value) {
            if (!json.is_array()) {
                throw TarvikIDDecodingError();
            }
            T items;
            for (const nlohmann::json& element : json) {
                items.push_back(read<typename T::value_type>(element));
            }
            return items;
        } else {
            return T::fromJson(json);
        }
    }

    template <class Read> static auto decodeWith(std::string_view body, const Read& readJson) {
        const nlohmann::json json = parseAnswer(body);
        try {
            return readJson(json);
        } catch (const TarvikIDDecodingError&) {
            throw;
        } catch (const std::exception&) {
            throw TarvikIDDecodingError();
        }
    }

    static nlohmann::json parseAnswer(std::string_view body);
    std::string callBytes(std::string_view method, std::string_view path,
                          const std::optional<nlohmann::ordered_json>& body,
                          const std::optional<Auth>& auth, std::stop_token stop,
                          const Progress& progress, std::int64_t answerLimit) const;

    std::string m_baseURL;
    std::shared_ptr<const HttpTransport> m_session;
    std::string m_app;
    ServerClock* m_clock;
};

} // namespace tarvik
