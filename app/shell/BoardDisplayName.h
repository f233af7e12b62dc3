#pragma once

#include <QString>

namespace tarvik {

class PlcProfiles;

/// The name of the board a PLC profile stands for, as the toolbar and the inspector show it:
/// the profile is resolved to its section first (aliases; unknown names give "Braxo-P"); a
/// section without a board name of its own shows the name passed in.
QString boardDisplayName(const QString& profile, const PlcProfiles& profiles);

} // namespace tarvik
