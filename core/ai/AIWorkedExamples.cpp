/*
 * Reads worked examples from JSON, picks those closest to a task and writes them as a section of
 * the prompt. examples() decodes the shipped resource once. chooseExamples compares the stems that
 * keywords() finds in the task with those of each example, and examplesSection prints the choice.
 * Both sides of the comparison pass through the same folding, so accents and case do not prevent a
 * match.
 */
#include "ai/AIKnowledge.h"

#include "ai/AIResources.h"
#include "ai/PlanJson.h"
#include "ai/PlanText.h"
#include "catalog/ResourceError.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tarvik {

namespace {

// Both word limits count code points after folding, not bytes.
constexpr std::size_t shortestWord = 4;
constexpr std::size_t stemLength = 6;
// Limit passed to firstCharacters for the task text of each printed example.
constexpr std::size_t taskLength = 900;

/// Lower case under the Czech locale without diacritics.
icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    value.toLower(icu::Locale("cs"));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // Without the normalizer the text keeps its diacritics but is still lower case, so matching
    // goes on with accents significant.
    if (U_FAILURE(status)) {
        return value;
    }
    // The decomposition splits "č" into "c" and a combining mark, and the loop drops the mark:
    // "Tečka" ends as "tecka".
    const icu::UnicodeString decomposed = nfd->normalize(value, status);
    icu::UnicodeString bare;
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        // A code point outside the basic plane takes two UTF-16 units, so the step depends on the
        // character.
        i += U16_LENGTH(c);
    }
    return bare;
}

// Digits belong to words, so "DO4" is a single word. Spaces, hyphens and underscores end one.
bool isWordCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::size_t overlap(const std::set<std::string>& stems, const std::set<std::string>& query) {
    return static_cast<std::size_t>(std::count_if(
        stems.begin(), stems.end(), [&](const std::string& stem) { return query.contains(stem); }));
}

AIKnowledge::Example readExample(const nlohmann::json& value, const std::string& path) {
    const PlanJson::Reader reader(value, path);
    // missing() must not return, because the pointer is dereferenced below.
    const nlohmann::json* plan = reader.member("plan");
    if (plan == nullptr) {
        reader.missing("plan");
    }
    return {reader.requiredText("title"), reader.requiredText("task"),
            reader.requiredText("profile"), PlanJson::readPlan(*plan, reader.path("plan"))};
}

} // namespace

std::vector<AIKnowledge::Example> AIKnowledge::decodeExamples(std::string_view json) {
    const nlohmann::json document = PlanJson::parseWhole(json);
    if (!document.is_array()) {
        PlanJson::wrongType("příklady");
    }
    std::vector<Example> list;
    // An entry that cannot be read throws out of the whole call, so there is no partial list.
    for (std::size_t i = 0; i < document.size(); ++i) {
        list.push_back(readExample(document[i], "[" + std::to_string(i) + "]"));
    }
    return list;
}

const std::vector<AIKnowledge::Example>& AIKnowledge::examples() {
    static const std::vector<Example> list = []() -> std::vector<Example> {
        // The empty list from a failure is kept like a good one, so the resource is not tried
        // again and prompts go without examples.
        try {
            return decodeExamples(AIResources::text("ai_examples.json"));
        } catch (const Error&) {
            return {};
        }
    }();
    return list;
}

std::set<std::string> AIKnowledge::keywords(std::string_view text) {
    const icu::UnicodeString value = folded(text);
    std::set<std::string> stems;
    icu::UnicodeString word;
    std::size_t characters = 0;
    // Closes the current word. It runs at each separator and once more after the loop for a word
    // at the very end; several separators in a row close an empty word, which adds nothing.
    const auto finish = [&] {
        // "Rozsvítí LED" is folded to "rozsviti led": the first word is stored as "rozsvi", the
        // second has three characters and is dropped.
        if (characters >= shortestWord) {
            std::string stem;
            icu::UnicodeString cut;
            std::int32_t taken = 0;
            for (std::int32_t i = 0;
                 i < word.length() && taken < static_cast<std::int32_t>(stemLength); ++taken) {
                const UChar32 c = word.char32At(i);
                cut.append(c);
                i += U16_LENGTH(c);
            }
            cut.toUTF8String(stem);
            stems.insert(std::move(stem));
        }
        word.remove();
        characters = 0;
    };
    for (std::int32_t i = 0; i < value.length();) {
        const UChar32 c = value.char32At(i);
        i += U16_LENGTH(c);
        if (isWordCharacter(c)) {
            word.append(c);
            ++characters;
        } else {
            finish();
        }
    }
    finish();
    return stems;
}

std::vector<AIKnowledge::Example> AIKnowledge::chooseExamples(std::string_view task,
                                                              std::size_t limit,
                                                              const std::vector<Example>& from) {
    const std::set<std::string> query = keywords(task);
    std::vector<std::pair<std::size_t, const Example*>> scored;
    for (const Example& example : from) {
        const std::set<std::string> title = keywords(example.title);
        std::set<std::string> both = keywords(example.task);
        both.insert(title.begin(), title.end());
        // The title stems are part of both sets, so a shared title word is worth 3 + 5 = 8 and a
        // word shared only with the task text 3. Two title words and one task word give 3 * 3 + 5
        // * 2 = 19.
        const std::size_t score = 3 * overlap(both, query) + 5 * overlap(title, query);
        if (score > 0) {
            scored.emplace_back(score, &example);
        }
    }
    // Examples with equal scores keep the order of the input.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Example*> ranked;
    for (const auto& entry : scored) {
        ranked.push_back(entry.second);
    }
    // The top-up starts only below two matches, or below the limit if that is smaller. With a
    // limit of 3, one match is filled up to three examples, while two matches stay two.
    if (ranked.size() < std::min<std::size_t>(limit, 2)) {
        std::vector<const Example*> smallest;
        for (const Example& example : from) {
            smallest.push_back(&example);
        }
        // Fewest blocks first, so the fill-in examples add little to the prompt.
        std::stable_sort(smallest.begin(), smallest.end(), [](const Example* a, const Example* b) {
            return a->plan.blocks.size() < b->plan.blocks.size();
        });
        // The title serves as identity here: an example whose title is already ranked by score is
        // not added again.
        std::set<std::string> titles;
        for (const Example* example : ranked) {
            titles.insert(example->title);
        }
        for (const Example* example : smallest) {
            if (!titles.contains(example->title)) {
                ranked.push_back(example);
            }
        }
    }
    std::vector<Example> chosen;
    // The ranking holds pointers into the input; the chosen examples are copied, so the result
    // does not depend on it.
    for (std::size_t i = 0; i < ranked.size() && i < limit; ++i) {
        chosen.push_back(*ranked[i]);
    }
    return chosen;
}

std::string AIKnowledge::examplesSection(std::string_view profile,
                                         const std::vector<Example>& chosen) {
    if (chosen.empty()) {
        return {};
    }
    std::string text = "# Vzorové projekty (maturitní úlohy uživatele, profil Braxo).";
    // A board with its own channel table differs from the one the examples were written for. The
    // added sentence tells the model to copy only the approach and to take channels and ranges
    // from the board description.
    if (boardChannels(profile)) {
        text +=
            " Jsou psané pro jinou desku: převezmi z nich jen postup, vstupy, výstupy a rozsahy "
            "hodnot ber výhradně z popisu desky výše.";
    }
    text += "\n";
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Example& example = chosen[i];
        text += (i == 0 ? "" : "\n\n") + std::string("## ") + example.title +
                "\nZadání: " + PlanText::firstCharacters(example.task, taskLength) +
                "\nŘešení: " + example.plan.jsonText();
    }
    return text;
}

} // namespace tarvik
