#include "comm/CommSettings.h"

#include "comm/CommProfile.h"
#include "project/QvnProject.h"

namespace tarvik {

CommSettings::CommSettings(QvnProject& project) {
    const XmlNode& node = *project.section("COMMUNICATION");
    // The settings read the section as CommProfile does, apart from the kind's default and the
    // narrower field types.
    const CommProfile profile(project, "");
    type = static_cast<int>(node.intAttribute("TYPE").value_or(0));
    host = profile.host;
    port = static_cast<std::uint16_t>(profile.port);
    pcPort = static_cast<std::uint16_t>(profile.pcPort);
    password = profile.password;
    plcAddress = static_cast<std::uint8_t>(profile.plcAddress);
    pcAddress = static_cast<std::uint8_t>(profile.pcAddress);
    timeoutMs = profile.timeoutMs;
}

} // namespace tarvik
