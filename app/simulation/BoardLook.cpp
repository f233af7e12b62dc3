#include "simulation/BoardLook.h"

#include "catalog/PlcProfiles.h"
#include "compiler/BlockAvailability.h"

namespace tarvik {

BoardLook BoardLook::of(const std::string& profile) {
    const PlcProfiles& profiles = PlcProfiles::shared();
    BoardLook look;
    look.profile = profiles.canonicalName(profile);
    look.braxo = !BlockAvailability::ownFirmwareProfiles().contains(look.profile) &&
                 look.profile != "Siemens LOGO! 8";
    // The board names are aliases of the shipped sections: both sides are resolved.
    look.zariZez = look.profile == profiles.canonicalName("Tarvik Kappa");
    look.microbit = look.profile == profiles.canonicalName("Tarvik micro:bit");
    return look;
}

} // namespace tarvik
