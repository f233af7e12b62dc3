/*
 * Keeps the named unit profiles, recent host addresses and last serial device in the settings
 * store, the first two as JSON text under one key each. Both profile readers pass through
 * fromRecord, which checks the field types before CommProfile::fromJson sees the record. Passwords
 * are stripped on writing, so a loaded profile holds the board default unless its record still
 * carries one, and loadProfiles lists the names of those that do. Host updates read the whole
 * list, change it and write it back.
 */
#include "connection/UnitProfiles.h"

#include "settings/SettingsStore.h"

#include <QCollator>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace tarvik::UnitProfiles {

namespace {

using nlohmann::json;

// The contains test must come before the index: on a const json object, operator[] with a missing
// key is undefined behaviour. A number written as 9600.0 is a float and fails the integer test.
// The password is not checked here.
bool hasTypes(const json& record) {
    static constexpr std::array numbers{"kind",   "plcAddress", "pcAddress", "port",
                                        "pcPort", "timeoutMs",  "baudRate"};
    static constexpr std::array texts{"name", "host", "serialPort"};
    if (!record.is_object()) {
        return false;
    }
    for (const char* key : numbers) {
        if (!record.contains(key) || !record[key].is_number_integer()) {
            return false;
        }
    }
    for (const char* key : texts) {
        if (!record.contains(key) || !record[key].is_string()) {
            return false;
        }
    }
    return record.contains("evenParity") && record["evenParity"].is_boolean();
}

// On failure carriesPassword is left untouched, so callers should initialise it. It may be null
// when the caller does not need the answer.
std::optional<CommProfile> fromRecord(const json& record, bool* carriesPassword) {
    if (!hasTypes(record)) {
        return std::nullopt;
    }
    // The record is read through the one JSON reader of the profile, which demands a password:
    // a record without one gets the board's default until the credential store answers.
    json complete = record;
    const bool carries = record.contains("password");
    if (!carries) {
        complete["password"] = defaultBoardPassword;
    }
    std::optional<CommProfile> profile = CommProfile::fromJson(complete);
    if (profile && carriesPassword) {
        *carriesPassword = carries;
    }
    return profile;
}

std::optional<json> parsed(const SettingsStore& settings, const char* key) {
    const std::optional<std::string> text = settings.stringValue(key);
    if (!text) {
        return std::nullopt;
    }
    // With exceptions off, malformed text yields a discarded value instead of a throw. Valid JSON
    // of the wrong shape still passes, so callers check for an array themselves.
    json value = json::parse(*text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<CommProfile> readRecord(const std::string& text, bool* carriesPassword) {
    const json record = json::parse(text, nullptr, false);
    return record.is_discarded() ? std::nullopt : fromRecord(record, carriesPassword);
}

Loaded loadProfiles(const SettingsStore& settings) {
    const std::optional<json> list = parsed(settings, profilesKey);
    if (!list || !list->is_array()) {
        return {};
    }
    Loaded loaded;
    for (const json& record : *list) {
        bool carries = false;
        std::optional<CommProfile> profile = fromRecord(record, &carries);
        if (!profile) {
            // One unusable record rejects the whole list, including the profiles already read.
            return {};
        }
        if (carries) {
            // The name is copied before the profile is moved from below.
            loaded.withPassword.push_back(profile->name);
        }
        loaded.profiles.push_back(std::move(*profile));
    }
    return loaded;
}

bool storeProfiles(SettingsStore& settings, const std::vector<CommProfile>& profiles) {
    json list = json::array();
    for (const CommProfile& profile : profiles) {
        json record = profile.toJson();
        record.erase("password");
        list.push_back(std::move(record));
    }
    try {
        return !settings.set(profilesKey, list.dump());
    } catch (const json::exception&) {
        return false; // a name that is not UTF-8 cannot be encoded
    }
}

// Numeric mode puts "Unit 2" before "Unit 10". Names that differ only in case compare equal and
// keep their previous order, thanks to the stable sort.
void sortByName(std::vector<CommProfile>& profiles) {
    QCollator collator(QLocale(QStringLiteral("cs_CZ")));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(profiles.begin(), profiles.end(),
                     [&collator](const CommProfile& a, const CommProfile& b) {
                         return collator.compare(QString::fromStdString(a.name),
                                                 QString::fromStdString(b.name)) < 0;
                     });
}

std::vector<std::string> hosts(const SettingsStore& settings) {
    const std::optional<json> list = parsed(settings, hostsKey);
    if (!list || !list->is_array()) {
        return {};
    }
    std::vector<std::string> result;
    for (const json& entry : *list) {
        if (!entry.is_string()) {
            return {};
        }
        result.push_back(entry.get<std::string>());
    }
    return result;
}

void storeHosts(SettingsStore& settings, std::vector<std::string> list) {
    if (list.size() > maxHosts) {
        // The cut falls on the end of the list, where rememberHost leaves the least recently used
        // addresses.
        list.resize(maxHosts);
    }
    try {
        settings.set(hostsKey, json(list).dump());
    } catch (const json::exception&) {
        // An address that is not UTF-8 is not remembered.
    }
}

void rememberHost(SettingsStore& settings, const std::string& host) {
    if (host.empty()) {
        return;
    }
    // The new host goes first and its older entry is skipped, so remembering c with a, b, c stored
    // gives c, a, b.
    std::vector<std::string> list{host};
    for (std::string& entry : hosts(settings)) {
        if (entry != host) {
            list.push_back(std::move(entry));
        }
    }
    storeHosts(settings, std::move(list));
}

std::optional<std::string> serialPort(const SettingsStore& settings) {
    return settings.stringValue(serialPortKey);
}

void rememberSerialPort(SettingsStore& settings, const std::string& device) {
    if (!device.empty()) {
        settings.set(serialPortKey, device);
    }
}

} // namespace tarvik::UnitProfiles
