#pragma once

#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>

class QWebEngineProfile;

namespace tarvik {

/// The "orvane:" scheme on which the visualisation's pages load: it serves the files of one
/// page folder (those whose real path lies inside it) and the web channel's script, nothing
/// else, so only our own pages ever reach the bridge to the application.
namespace OrvaneScheme {

constexpr const char* name = "orvane";
/// The script of the web channel, served beside the pages under this name.
constexpr const char* channelScript = "qwebchannel.js";

/// Before the QApplication exists: makes the scheme known to the web engine. Run as root the
/// engine's sandbox refuses to start, so then, and only then, it is switched off.
void registerScheme();
/// The address of a file of the page folder on the scheme.
QUrl pageUrl(const QString& file);
/// The profile whose scheme serves the folder; one per folder for the program's life, made on
/// first use (the application's resource folder, or a test's own pages).
QWebEngineProfile* profileFor(const std::filesystem::path& folder);
/// The file of the folder a scheme address names: its real path when that exists and lies
/// inside the folder's real path; none for anything else.
std::optional<std::filesystem::path> servedFile(const std::filesystem::path& folder,
                                                const QString& path);

} // namespace OrvaneScheme

} // namespace tarvik
