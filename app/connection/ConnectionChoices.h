#pragma once

#include "comm/CommProfile.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// What the unit configuration offers to pick instead of filling fields one by one: the boards
/// with the own firmware on USB, the LOGO! on the network and the Braxo-P's master modes. Each
/// choice sets the unit and, where board and connection must agree, the PLC profile.
namespace ConnectionChoices {

/// A board with the own firmware: its profile name and its title.
struct UsbBoard {
    const char* profile;
    const char* title;
};
/// In the order the pickers list them.
const std::vector<UsbBoard>& usbBoards();
bool isUsbBoard(const std::string& profile);

/// The unit being edited, the PLC profile chosen so far and what a choice reads around it.
struct Context {
    CommProfile& unit;
    std::optional<std::string>& plcProfile;
    /// The project's own PROFILE attribute, empty when absent.
    std::string projectProfile;
    /// The serial devices in the system's order.
    std::vector<std::string> ports;
    /// The LOGO! address remembered under LogoHost.
    std::optional<std::string> logoHost;

    std::string effectiveProfile() const { return plcProfile.value_or(projectProfile); }
};

/// The value of the picker "Komunikace" for the context's unit.
QString choiceTag(const Context& context);
/// Picks a value of "Komunikace"; an unknown value changes nothing.
void applyChoice(Context& context, const QString& tag);

void chooseLogo(Context& context);
void chooseUsbBoard(Context& context, const std::string& profile);
void chooseBraxoRs485(Context& context);
void chooseVirtualBoard(Context& context);
/// The first device that looks like a USB adapter, else the fallback.
std::string preferredUsbPort(const std::vector<std::string>& ports, const std::string& fallback);

/// The default unit: the school board on RS485 at address 1.
CommProfile defaultUnit(std::string name);

} // namespace ConnectionChoices

} // namespace tarvik
