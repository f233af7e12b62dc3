/*
 * Decodes JSON text into the account records of `TarvikIDClient` and checks which forms are
 * accepted, how values are normalised and what the records write back. The table tests go through
 * `reads`, which turns a decoding error into false, while the others compare the values
 * themselves. Identifiers come out in upper case and dates in UTC, so two spellings of the same
 * value end up equal. The last test exercises the date and UUID parsing of `ServiceJson` directly.
 */
#include "service/AccountRecords.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Client = TarvikIDClient;

// The lower-case id and the +02:00 offset are deliberate inputs: both have to change on reading,
// which the first test checks.
const char* kProfile = R"({"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b","email":"zak@skola.cz",
    "displayName":"Žák","locale":"cs","createdAt":"2024-09-01T10:00:00+02:00"})";

// Catches `TarvikIDDecodingError` alone. An exception of another type escapes and fails the test,
// so a false result also shows that bad input was reported with the agreed type.
template <class T> bool reads(const std::string& text) {
    try {
        Client::decode<T>(text);
        return true;
    } catch (const TarvikIDDecodingError&) {
        return false;
    }
}

TEST(AccountRecordsTest, ReadsTheServicesFormsStrictly) {
    const Client::Profile profile = Client::decode<Client::Profile>(kProfile);
    EXPECT_EQ(profile.id, "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    // 10:00 at +02:00 is 08:00 in UTC, and the formatter writes the Z form whatever offset was
    // read.
    EXPECT_EQ(ServiceJson::formatDate(profile.createdAt), "2024-09-01T08:00:00Z");
    // Goes through real text with `dump` and `parse`, so the written id and date must be in a form
    // the reader itself accepts.
    EXPECT_EQ(Client::Profile::fromJson(nlohmann::json::parse(profile.toJson().dump())), profile);

    // Embeds the whole profile as the `user` member, and the last brace closes the session around
    // it.
    const std::string session = std::string(R"({"accessToken":"a","refreshToken":"r",
        "expiresIn":3600,"user":)") +
                                kProfile + "}";
    // The expected result comes before the actual one. The `reads` calls run while the array is
    // being built, so the loop below merely compares finished results. Unknown members and a
    // missing or null `note` are accepted, whereas a missing required member, a null number or a
    // fraction in an integer field is refused.
    struct Case {
        const char* name;
        bool ok;
        bool read;
    } const cases[] = {
        {"profile with an unknown member", true,
         reads<Client::Profile>(R"({"id":"3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B","email":"e",
            "displayName":"d","locale":"cs","createdAt":"2024-09-01T08:00:00Z","x":[1]})")},
        {"profile without createdAt", false,
         reads<Client::Profile>(R"({"id":"3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B","email":"e",
            "displayName":"d","locale":"cs"})")},
        {"fractional seconds", false,
         reads<Client::Profile>(R"({"id":"3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B","email":"e",
            "displayName":"d","locale":"cs","createdAt":"2024-09-01T08:00:00.5Z"})")},
        {"offset without colon", false,
         reads<Client::Profile>(R"({"id":"3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B","email":"e",
            "displayName":"d","locale":"cs","createdAt":"2024-09-01T08:00:00+0200"})")},
        {"no UUID", false, reads<Client::Profile>(R"({"id":"3F0C9A52","email":"e",
            "displayName":"d","locale":"cs","createdAt":"2024-09-01T08:00:00Z"})")},
        {"session", true, reads<Client::Session>(session)},
        {"session whose user lacks email", false,
         reads<Client::Session>(R"({"accessToken":"a","refreshToken":"r","expiresIn":1,
            "user":{"id":"3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B","displayName":"d",
            "locale":"cs","createdAt":"2024-09-01T08:00:00Z"}})")},
        {"expiresIn as a fraction", false,
         reads<Client::Session>(R"({"accessToken":"a","refreshToken":"r","expiresIn":1.5,
            "user":)" + std::string(kProfile) +
                                "}")},
        {"usage with null used", false,
         reads<Client::AIUsage>(R"({"period":"day","used":null,"budget":1,"resetsOn":"x"})")},
        {"model without note", true,
         reads<Client::AIModelChoice>(R"({"id":"a","title":"t","provider":"p",
            "status":"available","recommended":false})")},
        {"model with a null note", true,
         reads<Client::AIModelChoice>(R"({"id":"a","title":"t","provider":"p",
            "status":"available","note":null,"recommended":false})")},
        {"device info with a lower-case id", true,
         reads<Client::DeviceInfo>(R"({"id":"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b",
            "name":"n","platform":"linux","appVersion":"0.1",
            "lastSeenAt":"2024-09-01T08:00:00Z","current":true})")},
        {"config", true,
         reads<Client::Config>(R"({"api":"1","ai":"1","web":"w","minAppVersion":"0.1"})")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read, c.ok) << c.name;
    }
}

TEST(AccountRecordsTest, DerivedValues) {
    // The fraction is used divided by budget, capped at 1: 5 of 20 gives 0.25 and 30 of 20 gives
    // 1. A budget of zero or below counts as used up and also gives 1, which avoids dividing by
    // zero.
    struct Case {
        std::int64_t used;
        std::int64_t budget;
        double fraction;
    } const cases[] = {{5, 0, 1}, {30, 20, 1}, {5, 20, 0.25}, {1, -3, 1}, {0, 10, 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ((Client::AIUsage{"day", c.used, c.budget, ""}.usedFraction()), c.fraction);
    }
    Client::AIModelChoice model{"a", "t", "p", "available", std::nullopt, false};
    EXPECT_TRUE(model.isAvailable());
    // Status texts are compared with their case, so a capital letter makes the model unavailable.
    // The registration status below is equally strict and yields no value for a text it does not
    // know.
    model.status = "Available";
    EXPECT_FALSE(model.isAvailable());

    EXPECT_EQ(registrationStatus("parent_consent"), Client::RegistrationStatus::parentConsent);
    EXPECT_EQ(registrationStatus("verify_email"), Client::RegistrationStatus::verifyEmail);
    EXPECT_FALSE(registrationStatus("Verify_email"));
    EXPECT_EQ(registrationStatusText(Client::RegistrationStatus::parentConsent), "parent_consent");
}

TEST(AccountRecordsTest, DeviceLeavesOutAnAbsentPublicKey) {
    Client::Device device{"install", "Počítač", "linux", "0.1", std::nullopt};
    // Compares the whole text, so the member order counts as well as the absence of `publicKey`,
    // which must be left out and not written as null.
    EXPECT_EQ(device.toJson().dump(),
              R"({"installID":"install","name":"Počítač","platform":"linux","appVersion":"0.1"})");
    device.publicKey = "BASE64==";
    EXPECT_EQ(device.toJson()["publicKey"], "BASE64==");
    EXPECT_EQ(Client::Device::fromJson(nlohmann::json::parse(device.toJson().dump())), device);
}

TEST(ServiceJsonTest, DatesAndIdentifiers) {
    // An empty `utc` means that the text must be refused. Offsets are subtracted: 00:30 at +01:00
    // on 1 March 2024 falls back to 23:30 on the leap day, and 00:30 at -01:30 moves on to 02:00.
    // Hour 24, second 60, a lower-case z and a missing zone are refused.
    struct Case {
        const char* text;
        std::optional<const char*> utc;
    } const cases[] = {
        {"2024-02-29T23:59:59Z", "2024-02-29T23:59:59Z"},
        {"2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00Z"},
        {"2024-03-01T00:30:00-01:30", "2024-03-01T02:00:00Z"},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-01-01T24:00:00Z", std::nullopt},
        {"2024-01-01T00:00:60Z", std::nullopt},
        {"2024-01-01 00:00:00Z", std::nullopt},
        {"2024-01-01T00:00:00", std::nullopt},
        {"2024-01-01T00:00:00z", std::nullopt},
        {"2024-01-01T00:00:00.000Z", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto date = ServiceJson::parseDate(c.text);
        // Must be an assertion, because the code below dereferences `c.utc` whenever a date was
        // parsed.
        ASSERT_EQ(date.has_value(), c.utc.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(ServiceJson::formatDate(*date), *c.utc);
        }
    }
    EXPECT_EQ(ServiceJson::parseUuid("3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b"),
              "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    // One digit short, a misplaced hyphen at the right length of 36, a digit outside hex, and a
    // relative path. The last matters wherever an id becomes part of a URL.
    for (const char* bad :
         {"3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5", "3f0c9a521b2d-4e5f-8a9b-0c1d2e3f4a5bb",
          "3g0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b", "../cloud/blocks/3f0c9a52-1b2d-4e5"}) {
        EXPECT_FALSE(ServiceJson::parseUuid(bad)) << bad;
    }
}

} // namespace
} // namespace tarvik
