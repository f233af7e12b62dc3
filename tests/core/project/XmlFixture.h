/*
 * Builds XmlNode trees in code, so that tests can compare them with what a reader returns or hand
 * them to a writer. One helper makes a single node from its parts, and nested calls to it make
 * whole trees, children before their parent. The project tree is composed this way and gathers the
 * cases that are easily lost between writing and reading.
 */
#pragma once

// Small trees for the reader and writer tests.

#include "project/XmlNode.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

/// Shorthand for building a node in a test.
inline XmlNodePtr element(std::string name, std::vector<XmlAttribute> attributes = {},
                          std::vector<XmlNodePtr> children = {},
                          std::optional<std::string> text = std::nullopt) {
    // The arguments are taken by value and moved on, so a nested call hands its subtree over
    // without copying nodes. Leaving out the text gives a node with no text, while passing ""
    // gives one whose text is present but empty; tree comparison tells the two apart, so choose
    // the one that is meant.
    return XmlNode::make(std::move(name), std::move(attributes), std::move(children),
                         std::move(text));
}

/// A project in the qvn layout holding everything a round trip must keep: pages and a macro
/// page, blocks with pins, a "Case" block with a VALUE text, wires with points, constants,
/// graphics, an unknown element, repeated attribute names, CR LF in attributes, empty versus
/// absent text, non-ASCII text and characters that need escaping.
inline XmlNodePtr fixtureProject() {
    // Each call builds a new tree, so a test may change its own. The references inside agree: the
    // wire joins input 0 of module 2 to output 0 of module 1, and CONSTANT_ID 3 names the constant
    // with ID 3. The MIXED elements have text beside children: ordinary, only white space, and
    // empty. The white-space one is the hardest to keep, because the reader drops plain white
    // space between children as indentation, so it survives only if it is written in another form.
    return element(
        "QVN_PROJ",
        {{"NAME", "Semafor \"U školy\""},
         {"AUTHOR", "Žák 7.B"},
         {"DESCRIPTION", "První řádek\r\nDruhý řádek\r\n\tOdsazený & <konec>"},
         {"PROFILE", "Braxo-P"},
         {"APPLICATION", "Tarvik"},
         {"APPLICATION_VERSION", "v0.1"},
         {"TARVIK_ID", "0F8FAD5B-D9CB-469F-A165-70867728950E"}},
        {
            element("PAGES", {},
                    {element("PAGE", {{"CAPTION", "List 1"}}),
                     element("PAGE", {{"CAPTION", "*Blik"}, {"HIDDEN", "True"}}),
                     element("PAGE", {{"CAPTION", "Řízení"}, {"READONLY", "True"}})}),
            element(
                "MODULES", {},
                {element("MODULE",
                         {{"ID", "1"},
                          {"GUID", "{1A2B}"},
                          {"NAME", "And1"},
                          {"PAGE", "List 1"},
                          {"X", "70"},
                          {"Y", "70"},
                          {"ORDER", "10"},
                          {"VALUE", "první"},
                          {"VALUE", "druhá"}},
                         {element("IN_PINS", {},
                                  {element("IN_PIN", {{"VALUE", "0"}}),
                                   element("IN_PIN", {{"VALUE", "1"}, {"CONSTANT_ID", "3"}})}),
                          element("PARAM_PINS"), element("OUT_PINS", {}, {element("OUT_PIN")})}),
                 element("MODULE", {{"ID", "2"}, {"NAME", "Case1"}, {"PAGE", "List 1"}},
                         {element("VALUE", {}, {}, "1\r\n2\n3 "),
                          element("IN_PINS", {}, {element("IN_PIN")})})}),
            element("CONNECTIONS", {},
                    {element("IN_CONNECTIONS", {},
                             {element("CONNECTION",
                                      {{"IN_MODULE_ID", "2"},
                                       {"IN_PIN_ID", "0"},
                                       {"OUT_MODULE_ID", "1"},
                                       {"OUT_PIN_ID", "0"},
                                       {"NAME", "drát\tA"}},
                                      {element("POINTS", {},
                                               {element("POINT", {{"X", "84"}, {"Y", "70"}}),
                                                element("POINT", {{"X", "84"}, {"Y", "98"}})})})}),
                     element("PARAM_CONNECTIONS")}),
            element("CONSTANTS", {},
                    {element("CONSTANT", {{"ID", "3"},
                                          {"NAME", "Mez"},
                                          {"DATA_TYPE", "2"},
                                          {"VALUE", "-12"},
                                          {"DESCRIPTION", ""}})}),
            element("PROJECT_GRAPHICS", {},
                    {element("GRAPHICS", {{"TYPE", "3"}, {"PAGE", "List 1"}, {"TEXT", "a\r\nb"}},
                             {element("NODES"), element("FONT", {{"NAME", "Tahoma"}})})}),
            element("FOO_UNKNOWN", {{"bar", "1"}, {"x:y", "2"}},
                    {element("baz.qux-1", {}, {}, "  mezery  "), element("EMPTY_TEXT", {}, {}, ""),
                     element("ABSENT_TEXT")}),
            element("MIXED", {}, {element("A"), element("B", {}, {}, "")}, "text před dětmi\r\n"),
            element("MIXED_SPACE", {}, {element("A")}, " \n\t"),
            element("MIXED_EMPTY", {}, {element("A")}, ""),
            element("TARVIK_BREADBOARD", {{"VERSION", "1"}}, {}, "{\"parts\":[]}"),
        });
}

} // namespace tarvik::testing
