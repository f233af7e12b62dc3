#pragma once

#include "catalog/IniFile.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class QvnProject;

/// One system command a SystemCmd block can run on the board, from the profiles' "@" section.
struct SystemCommand {
    std::string key;
    /// The number the block sends as its Cmd input; several commands may share one.
    int code = 0;
    std::string title;
    /// Labels of the parameters Par1 and Par2 as the block shows them.
    std::vector<std::string> parameterLabels;
    /// What each parameter means for this command; empty where the resource says nothing.
    std::vector<std::string> parameterHelp;
    /// Profiles (section names) the command is meant for; empty = every profile.
    std::vector<std::string> profiles;
};

/// The table of board profiles: one INI section per board, keys inherited through BaseProfile.
class PlcProfiles {
public:
    /// The name of the school board's section and of every unknown profile.
    static constexpr std::string_view defaultProfileName = "Braxo-P";
    /// The section holding the system commands.
    static constexpr std::string_view commandsSection = "@SystemCommands";

    /// The process-wide table read once from the Profiles.ini resource; throws ResourceError
    /// when the file is missing or damaged (and again on the next call).
    static const PlcProfiles& shared();
    /// Reads a table from a Windows-1250 INI file; throws ResourceError when it is missing or
    /// damaged.
    static PlcProfiles load(const std::filesystem::path& path);
    /// Reads a table from Windows-1250 INI bytes; throws ResourceError naming the file and line.
    static PlcProfiles fromBytes(std::string_view bytes, const std::string& fileName);

    /// The section a profile name stands for: itself when it is a profile section, else the
    /// first section whose comma-separated Alias list holds it, else the default profile.
    std::string canonicalName(std::string_view name) const;
    /// The key's value in the profile's section or, when missing there, along its BaseProfile
    /// chain (at most 16 sections); none when no section of the chain has it.
    std::optional<std::string> value(std::string_view key, std::string_view profile) const;
    /// Profile section names in first-occurrence order, without the "@" sections.
    std::vector<std::string> profileNames() const;
    /// The system commands by key.
    const std::map<std::string, SystemCommand>& commands() const { return m_commands; }

private:
    explicit PlcProfiles(IniFile file, std::map<std::string, SystemCommand> commands);

    IniFile m_file;
    std::map<std::string, SystemCommand> m_commands;
};

/// The program thread names of a profile, thread 1 first: as many as its Threads value (4 when
/// missing or not a number, 1 below 2), each Thread<n>Name or else "Thread " + n.
std::vector<std::string> threadNames(std::string_view profile,
                                     const PlcProfiles& profiles = PlcProfiles::shared());
/// The thread names of the project's board profile (root PROFILE, empty when missing).
std::vector<std::string> threadNames(const QvnProject& project,
                                     const PlcProfiles& profiles = PlcProfiles::shared());

/// The board pin a device block's parameter starts with on a profile (canonical name), if any.
std::optional<int> boardPinDefault(std::string_view blockType, std::string_view pin,
                                   std::string_view profile);

} // namespace tarvik
