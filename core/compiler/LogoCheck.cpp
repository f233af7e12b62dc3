#include "compiler/LogoCheck.h"

namespace tarvik {

namespace {

class NoLogoCheck final : public LogoCheck {
public:
    Result check(QvnProject&) const override { return {}; }
};

} // namespace

const LogoCheck& LogoCheck::none() {
    static const NoLogoCheck check;
    return check;
}

const std::set<std::string, std::less<>>& LogoCheck::unsupportedBlockTypes() {
    static const std::set<std::string, std::less<>> types = {
        "8xPWM",     "2xAO",     "Cnt",      "IRC",      "ReadAI",   "ReadDallas", "StepDriver",
        "IIC_16xAI", "IIC_3xDO", "IIC_8xAI", "IIC_8xAO", "IIC_8xDO", "IIC_9xDI",   "IIC_9xDICnt",
        "SystemCmd", "P3Menu",   "Logger",   "SaveData", "Segment"};
    return types;
}

} // namespace tarvik
