#pragma once

#include "compiler/CompileContext.h"
#include "compiler/FlatModule.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// The record encoders of the block types whose record does not follow their code layout:
/// blocks with a number of pins chosen per block, blocks whose attributes become record words,
/// and blocks that predate the layout-driven encoder. Each answers the whole record.
namespace tarvik::SpecialEncoders {

/// The function id and the header bit 14 flag of one counted block type.
struct CountedType {
    int functionId = 0;
    bool flag = false;
};

/// "MCompare", "Set", "SetIdx", "LDemux", "IDemux", "FDemux".
const std::map<std::string, CountedType, std::less<>>& countedBlocks();

/// A project constant named by attribute + "_CONSTANT_ID", else the integer attribute (the
/// default when absent) as an immediate.
std::uint16_t attributeWord(const CompileContext& context, const QvnModule& module,
                            std::string_view attribute, std::int64_t defaultValue);

std::vector<std::uint16_t> countedRecord(CompileContext& context, const FlatModule& module,
                                         int functionId, bool flag);
std::vector<std::uint16_t> pinBankRecord(CompileContext& context, const FlatModule& module,
                                         int functionId);
std::vector<std::uint16_t> copyRecord(CompileContext& context, const FlatModule& module,
                                      int functionId);
std::vector<std::uint16_t> userCommRecord(CompileContext& context, const FlatModule& module,
                                          int functionId);
std::vector<std::uint16_t> meanRecord(CompileContext& context, const FlatModule& module,
                                      int functionId);
std::vector<std::uint16_t> loggerRecord(CompileContext& context, const FlatModule& module,
                                        int functionId);
std::vector<std::uint16_t> iqrfRecord(CompileContext& context, const FlatModule& module,
                                      int functionId);
std::vector<std::uint16_t> dateTimeRecord(CompileContext& context, const FlatModule& module,
                                          int functionId);
std::vector<std::uint16_t> matrixWriteRecord(CompileContext& context, const FlatModule& module,
                                             int functionId);

} // namespace tarvik::SpecialEncoders
