#pragma once

#include "comm/CommProfile.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class SettingsStore;

/// What outlives a project's unit per user: the named unit profiles (without passwords, which
/// live in the credential store), the history of typed network addresses and the serial
/// device last confirmed. All of it in the user's settings.
namespace UnitProfiles {

inline constexpr const char* profilesKey = "TarvikUnitProfiles";
inline constexpr const char* hostsKey = "TarvikIpHosts";
inline constexpr const char* serialPortKey = "TarvikSerialPort";
/// The history keeps this many addresses, newest first.
inline constexpr std::size_t maxHosts = 16;

/// The stored profiles in their stored order; `withPassword` names the records that still
/// carry their password, which then belongs in the credential store.
struct Loaded {
    std::vector<CommProfile> profiles;
    std::vector<std::string> withPassword;
};

/// One stored record: the eleven keys with their types and a known kind; a `password` key is
/// honoured when present. None when the record breaks a rule.
std::optional<CommProfile> readRecord(const std::string& json, bool* carriesPassword = nullptr);
/// Every record, or an empty list when the value is missing or any record breaks a rule.
Loaded loadProfiles(const SettingsStore& settings);
/// The list as JSON without passwords; false (and nothing stored) when it cannot be written.
bool storeProfiles(SettingsStore& settings, const std::vector<CommProfile>& profiles);
/// Sorts by name as a file browser does (case aside, digit runs by value); stable.
void sortByName(std::vector<CommProfile>& profiles);

/// The addresses newest first; empty when the stored value is not a list of texts.
std::vector<std::string> hosts(const SettingsStore& settings);
/// Stores at most the first maxHosts entries.
void storeHosts(SettingsStore& settings, std::vector<std::string> hosts);
/// Puts the address first, once; an empty address changes nothing.
void rememberHost(SettingsStore& settings, const std::string& host);

/// The device last confirmed, none when never set.
std::optional<std::string> serialPort(const SettingsStore& settings);
/// An empty device never overwrites the remembered one.
void rememberSerialPort(SettingsStore& settings, const std::string& device);

} // namespace UnitProfiles

} // namespace tarvik
