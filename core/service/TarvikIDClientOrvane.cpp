// The visualisation's calls of the service client: public links, alarm e-mail and boards that
// publish their values themselves.
#include "service/OrvaneServiceRecords.h"
#include "service/ServicePaths.h"
#include "visualisation/OrvaneAlarmMail.h"

namespace tarvik {

namespace {

// An empty suffix addresses the session itself, as deleteOrvaneSession does; other suffixes bring
// their own slash, as "/publish" does.
std::string sessionPath(const std::string& name, std::string_view suffix = "") {
    return "v1/orvane/sessions/" + ServicePaths::sessionName(name) + std::string(suffix);
}

// Devices are addressed by UUID and sessions by name, so each helper has its own conversion and
// the two must not be swapped.
std::string devicePath(const std::string& id, std::string_view suffix = "") {
    return "v1/orvane/devices/" + ServicePaths::uuid(id) + std::string(suffix);
}

} // namespace

OrvanePublicSession TarvikIDClient::createOrvaneSession(const std::string& name, const Auth& auth,
                                                        std::stop_token stop) const {
    // The name sent is a request; the one in the returned record is what the service accepted.
    // Callers should keep session.name for publishing and deleting, not the argument they passed
    // in.
    OrvanePublicSession session = call<OrvanePublicSession>(
        "POST", "v1/orvane/sessions", Claim{name}.toJson(), auth, stop);
    // The later calls put the accepted name into their paths.
    ServicePaths::sessionName(session.name);
    return session;
}

TarvikIDClient::Publication TarvikIDClient::publishOrvaneSession(const std::string& name,
                                                                 const Publish& publish,
                                                                 const Auth& auth,
                                                                 std::stop_token stop) const {
    // The answer is taken as raw bytes and left to Publication::fromBody to interpret, so
    // callBytes replaces call here. The answer limit is passed explicitly as the last argument.
    return Publication::fromBody(callBytes("POST", sessionPath(name, "/publish"),
                                           publish.toJson(), auth, stop, {}, maxAnswerBytes));
}

void TarvikIDClient::deleteOrvaneSession(const std::string& name, const Auth& auth,
                                         std::stop_token stop) const {
    call<Empty>("DELETE", sessionPath(name), std::nullopt, auth, stop);
}

void TarvikIDClient::sendOrvaneAlarmMail(const OrvaneAlarmMail& mail, const Auth& auth,
                                         std::stop_token stop) const {
    // The whole message is in the JSON body and the path names no session or device. Empty means
    // the caller learns of success by the absence of an exception.
    call<Empty>("POST", "v1/orvane/alarm-mail", mail.toJson(), auth, stop);
}

OrvaneDeviceCredential
TarvikIDClient::registerOrvaneDevice(const DeviceRegistration& registration, const Auth& auth,
                                     std::stop_token stop) const {
    // This answer is an OrvaneDeviceCredential, whereas orvaneDevices returns OrvaneDeviceInfo
    // records. The caller should therefore keep the result of this call.
    return call<OrvaneDeviceCredential>("POST", "v1/orvane/devices", registration.toJson(), auth,
                                        stop);
}

std::vector<OrvaneDeviceInfo> TarvikIDClient::orvaneDevices(const Auth& auth,
                                                            std::stop_token stop) const {
    return call<std::vector<OrvaneDeviceInfo>>("GET", "v1/orvane/devices", std::nullopt, auth,
                                               stop);
}

void TarvikIDClient::deleteOrvaneDevice(const std::string& id, const Auth& auth,
                                        std::stop_token stop) const {
    // Without a suffix the path is the device's own, v1/orvane/devices/ and the id.
    call<Empty>("DELETE", devicePath(id), std::nullopt, auth, stop);
}

void TarvikIDClient::resumeOrvaneDevice(const std::string& id, const Auth& auth,
                                        std::stop_token stop) const {
    // Resuming is an action on an existing device, so it is a POST to a sub-path and carries no
    // body.
    call<Empty>("POST", devicePath(id, "/resume"), std::nullopt, auth, stop);
}

} // namespace tarvik
