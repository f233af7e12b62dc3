/*
 * Replaces faceplate instances by the elements of their definition and compares the result with
 * the expected JSON. Each expansion takes a list of elements and a document whose "faceplates"
 * array holds the definitions. Members get the instance's id as a prefix and are moved, scaled and
 * given its tag, overrides and actions; nested instances go through the same steps from the inside
 * out. The tests also cover the depth limit, the report of missing definitions and the rounding
 * used for coordinates.
 */
#include "visualisation/OrvaneFaceplates.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;

// Wraps one instance and its definitions in the shapes that expand takes. No callback is passed,
// so a missing definition would show up only as an empty result.
json expandOne(const std::string& instance, const std::string& definitions) {
    return OrvaneFaceplates::expand(json::array({json::parse(instance)}),
                                    json{{"faceplates", json::parse(definitions)}});
}

TEST(OrvaneFaceplatesTest, InstancesGiveTheirMembersMovedScaledAndParameterised) {
    // Positions are instance origin plus member offset times scale, where scale is instance size
    // over definition size. In the second case 80/40 is 2 and 90/30 is 3, so x is 10 + 5*2 = 20
    // and y is 20 + 7*3 = 41. A definition size that is absent or 0 gives scale 1. An absent
    // instance size counts as 0, so a definition height of 10 shrinks the members to height 0.
    const struct {
        const char* what;
        // The instance's tag replaces {$} in texts and a leading $ in tag bindings; "rpm" without
        // the $ stays. With no tag, both placeholders are left standing. A tooltip or hint is
        // handed down only where the member has none of its own, and a hint of false adds nothing.
        const char* instance;
        // Ids are local to a definition until expansion. Targets are renamed only if they name a
        // member, nested children included, so "lbl" and "in" get the prefix while "other" and the
        // number 5 stay.
        const char* definitions;
        // The nested case shows the order: Inner first yields i__lbl with its own action, then
        // Outer adds its action behind it and finds its childProps under "i__lbl", the id before
        // the outer prefix. In the last case 1e300 / 1e-300 overflows to infinity, so the width
        // becomes 0 and x is just the instance's 1e300, clamped to the 64-bit maximum.
        const char* members;
    } cases[] = {
        {"moved and scaled",
         R"({"type":"faceplate","id":"m1","x":100,"y":50,"w":80,"props":{"faceplate":"Motor"}})",
         R"([{"name":"Motor","w":40,"elements":[{"id":"lbl","x":10,"y":4,"w":15,"h":6}]}])",
         R"([{"id":"m1__lbl","x":120,"y":54,"w":30,"h":6,"props":{}}])"},
        {"scaled unevenly: twice as wide, three times as high",
         R"({"type":"faceplate","id":"m2","x":10,"y":20,"w":80,"h":90,"props":{"faceplate":"M"}})",
         R"([{"name":"M","w":40,"h":30,"elements":[{"id":"lbl","x":5,"y":7,"w":10,"h":4}]}])",
         R"([{"id":"m2__lbl","x":20,"y":41,"w":20,"h":12,"props":{}}])"},
        {"a definition of width 0 keeps sizes; no instance height collapses them",
         R"({"type":"faceplate","id":"m1","props":{"faceplate":"M"}})",
         R"([{"name":"M","w":0,"h":10,"elements":[{"x":3.5,"w":7,"h":4}]}])",
         R"([{"id":"m1__","x":4,"y":0,"w":7,"h":0,"props":{}}])"},
        {"the tag in texts and in tag bindings",
         R"({"type":"faceplate","id":"m1","props":{"faceplate":"M","tag":"M3"}})",
         R"([{"name":"M","elements":[{"id":"a","props":{"text":"Motor {$} {$}"},
             "binding":{"tag":"$.rpm"}},{"id":"b","binding":{"tag":"rpm"}},
             {"id":"c","binding":{"tag":"$"}}]}])",
         R"([{"id":"m1__a","x":0,"y":0,"w":0,"h":0,"props":{"text":"Motor M3 M3"},
              "binding":{"tag":"M3.rpm"}},
             {"id":"m1__b","x":0,"y":0,"w":0,"h":0,"props":{},"binding":{"tag":"rpm"}},
             {"id":"m1__c","x":0,"y":0,"w":0,"h":0,"props":{},"binding":{"tag":"M3"}}])"},
        {"an empty tag leaves texts alone",
         R"({"type":"faceplate","id":"m1","props":{"faceplate":"M"}})",
         R"([{"name":"M","elements":[{"id":"a","props":{"text":"Motor {$}"},
             "binding":{"tag":"$.rpm"}}]}])",
         R"([{"id":"m1__a","x":0,"y":0,"w":0,"h":0,"props":{"text":"Motor {$}"},
              "binding":{"tag":"$.rpm"}}])"},
        {"targets point at the members of this instance",
         R"({"type":"faceplate","id":"m1","props":{"faceplate":"M"}})",
         R"([{"name":"M","elements":[{"id":"lbl","children":[{"id":"in"}]},
             {"id":"btn","props":{"targets":["lbl","other","in",5]}}]}])",
         R"([{"id":"m1__lbl","x":0,"y":0,"w":0,"h":0,"props":{},
              "children":[{"id":"m1__in","x":0,"y":0,"w":0,"h":0,"props":{}}]},
             {"id":"m1__btn","x":0,"y":0,"w":0,"h":0,
              "props":{"targets":["m1__lbl","other","m1__in",5]}}])"},
        {"child overrides, tooltips that stay and blank hints",
         R"({"type":"faceplate","id":"m1","props":{"faceplate":"M","tooltip":"Pumpa",
             "hint":false,"childProps":{"lbl":{"color":"red"}},"actions":[{"do":"x"}]}})",
         R"([{"name":"M","elements":[{"id":"lbl","props":{"color":"blue","tooltip":"Moje"}},
             {"id":"b","props":{"__fpActions":[{"do":"own"}]}}]}])",
         R"([{"id":"m1__lbl","x":0,"y":0,"w":0,"h":0,
              "props":{"color":"red","tooltip":"Moje","__fpActions":[{"do":"x"}]}},
             {"id":"m1__b","x":0,"y":0,"w":0,"h":0,
              "props":{"tooltip":"Pumpa","__fpActions":[{"do":"own"},{"do":"x"}]}}])"},
        {"a nested instance is finished twice, inner first",
         R"({"type":"faceplate","id":"o","props":{"faceplate":"Outer","actions":["outer"],
             "childProps":{"i__lbl":{"size":2}},"hint":"H"}})",
         R"([{"name":"Inner","elements":[{"id":"lbl"}]},
             {"name":"Outer","elements":[{"id":"i","type":"faceplate","x":5,
               "props":{"faceplate":"Inner","actions":["inner"]}}]}])",
         R"([{"id":"o__i__lbl","x":5,"y":0,"w":0,"h":0,
              "props":{"__fpActions":["inner","outer"],"size":2,"hint":"H"}}])"},
        {"numbers that are not finite count as 0, the rest are clamped",
         R"({"type":"faceplate","id":"m","x":1e300,"w":1e300,"props":{"faceplate":"M"}})",
         R"([{"name":"M","w":1e-300,"elements":[{"id":"a","x":-1,"w":1}]}])",
         R"([{"id":"m__a","x":9223372036854775807,"y":0,"w":0,"h":0,"props":{}}])"},
    };
    for (const auto& c : cases) {
        // Parsed values are compared, so the order of keys does not matter but the order of
        // members does.
        EXPECT_EQ(expandOne(c.instance, c.definitions), json::parse(c.members)) << c.what;
    }
}

TEST(OrvaneFaceplatesTest, ASelfContainingFaceplateStopsAfterFourLevels) {
    // The definition contains an instance of itself, which would expand without end. Each level
    // puts out its label before it descends, so four labels with growing prefixes appear, and the
    // instance on the fifth level leaves nothing behind.
    const json expanded =
        expandOne(R"({"type":"faceplate","id":"m","props":{"faceplate":"S"}})",
                  R"([{"name":"S","elements":[{"id":"l"},{"id":"s","type":"faceplate",
            "props":{"faceplate":"S"}}]}])");
    std::vector<std::string> ids;
    for (const json& member : expanded) {
        ids.push_back(member["id"]);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"m__l", "m__s__l", "m__s__s__l", "m__s__s__s__l"}));
}

TEST(OrvaneFaceplatesTest, MissingDefinitionsAreToldOncePerInstanceAndLeaveNothing) {
    std::vector<std::pair<std::string, std::string>> told;
    // The plain element passes through untouched, without added coordinates or props. The three
    // instances fail in different ways: an unknown name, a definition whose elements are an object
    // instead of an array, and no name at all.
    const json elements = json::parse(R"([{"id":"a"},
        {"type":"faceplate","id":"x","props":{"faceplate":"Nic"}},
        {"type":"faceplate","props":{"faceplate":"Prazdny"}},
        {"type":"faceplate","id":"z"}])");
    const json document = json::parse(R"({"faceplates":[{"name":"Prazdny","elements":{}}]})");
    const json expanded = OrvaneFaceplates::expand(
        elements, document,
        [&](const std::string& id, const std::string& name) { told.emplace_back(id, name); });
    EXPECT_EQ(expanded, json::parse(R"([{"id":"a"}])"));
    // The reports come in element order, with an empty string for an absent id or name.
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{
                        {"x", "Nic"}, {"", "Prazdny"}, {"z", ""}}));
}

TEST(OrvaneFaceplatesTest, RoundedIntegersTakeHalvesUpAndGiveZeroForTheRest) {
    // Halves go towards positive infinity, so -2.5 gives -2 and not -3. Text is not converted,
    // even if it looks like a number, and 1e300 is clamped rather than cast, as an out-of-range
    // cast would be undefined.
    const struct {
        const char* value;
        std::int64_t rounded;
    } cases[] = {
        {"2.5", 3},
        {"-2.5", -2},
        {"2.4999", 2},
        {"7", 7},
        {"\"7\"", 0},
        {"null", 0},
        {"1e300", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        const json value = json::parse(c.value);
        EXPECT_EQ(OrvaneFaceplates::roundedInt(&value), c.rounded) << c.value;
    }
    // A null pointer gives 0, like a value of the wrong type.
    EXPECT_EQ(OrvaneFaceplates::roundedInt(nullptr), 0);
}

} // namespace
} // namespace tarvik
