/*
 * Checks the small HTTP reader and the routing of requests from viewers, without a socket. Raw
 * text goes through OrvaneLanRequest::parse, which gives a request once head and body are
 * complete; OrvaneLanRoute::route then turns it into the full text of an answer. Page files come
 * from a temporary folder, while polls and sent messages go to the callbacks of a viewer table.
 * The callbacks note what reached them, so the tests can also show that a refused request did not
 * get that far.
 */
#include "visualisation/OrvaneLanRequest.h"
#include "visualisation/OrvaneLanRoute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvik {
namespace {

using Query = std::map<std::string, std::string>;

TEST(OrvaneLanRequestTest, FindsTheRequestOnceItsHeadAndBodyAreThere) {
    // A request is listed as method, path, query, body and, last, a mark for a body length outside
    // the limit. With the mark set the request is given at once, without its body: 300001, -1 and
    // numbers too large for 64 bits all end there. Exactly 300000 is still within the limit, so
    // with 3 bytes present the reader goes on waiting. Bytes beyond the declared length are left
    // out: a length of 3 takes "abc" from "abcdef".
    const struct Case {
        const char* what;
        std::string buffer;
        // Nothing is given both while bytes are still to come and when the head cannot be read,
        // such as a request line of one word. A caller cannot tell the two apart and needs its own
        // limit on size or time.
        std::optional<OrvaneLanRequest> request;
    } cases[] = {
        {"no blank line yet", "GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt},
        {"a plain get", "GET /poll?c=ab&n=5 HTTP/1.1\r\nHost: a\r\n\r\n",
         OrvaneLanRequest{"GET", "/poll", Query{{"c", "ab"}, {"n", "5"}}, ""}},
        {"a body still on its way", "POST /send HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc",
         std::nullopt},
        {"a whole body, bytes beyond ignored",
         "POST /send HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcdef",
         OrvaneLanRequest{"POST", "/send", {}, "abc"}},
        {"the length in any case with blanks around it",
         "POST /send HTTP/1.1\r\ncOnTeNt-LeNgTh:\t 2 \t\r\n\r\nxyz",
         OrvaneLanRequest{"POST", "/send", {}, "xy"}},
        {"a length that is no number is passed over",
         "POST /send HTTP/1.1\r\nContent-Length: zwei\r\nContent-Length: 1\r\n\r\nq",
         OrvaneLanRequest{"POST", "/send", {}, "q"}},
        {"without a length the body is empty", "POST /send HTTP/1.1\r\n\r\nignored",
         OrvaneLanRequest{"POST", "/send", {}, ""}},
        {"a declared 300,001 bytes is not awaited",
         "POST /send?c=a HTTP/1.1\r\nContent-Length: 300001\r\n\r\n",
         OrvaneLanRequest{"POST", "/send", Query{{"c", "a"}}, "", true}},
        {"a negative length", "POST /send HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
         OrvaneLanRequest{"POST", "/send", {}, "", true}},
        {"a length beyond 64 bits is over the limit",
         "POST /send HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
         OrvaneLanRequest{"POST", "/send", {}, "", true}},
        {"and so is one below them",
         "POST /send HTTP/1.1\r\nContent-Length: -99999999999999999999\r\n\r\n",
         OrvaneLanRequest{"POST", "/send", {}, "", true}},
        {"a client's method BAD is a method like any other",
         "BAD /send HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
         OrvaneLanRequest{"BAD", "/send", {}, "{}"}},
        {"exactly 300,000 bytes are awaited",
         "POST /send HTTP/1.1\r\nContent-Length: 300000\r\n\r\nabc", std::nullopt},
        {"a request line of one word", "GET\r\n\r\n", std::nullopt},
        {"a head that is no UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", std::nullopt},
        {"a target that is no URL reference serves the page", "GET %zz HTTP/1.1\r\n\r\n",
         OrvaneLanRequest{"GET", "/", {}, ""}},
        {"percent escapes, a repeated name and a bare one",
         "GET /a%20b?c=1&c=2&flag HTTP/1.1\r\n\r\n",
         OrvaneLanRequest{"GET", "/a b", Query{{"c", "1"}, {"flag", ""}}, ""}},
        {"the method keeps its case", "head / HTTP/1.0\r\n\r\n",
         OrvaneLanRequest{"head", "/", {}, ""}},
        {"a target of a query alone", "GET ?c=ab HTTP/1.1\r\n\r\n",
         OrvaneLanRequest{"GET", "/", Query{{"c", "ab"}}, ""}},
        {"an absolute address without a path", "GET http://x HTTP/1.1\r\n\r\n",
         OrvaneLanRequest{"GET", "/", {}, ""}},
        {"an absolute address with a query but no path", "GET http://x?n=2 HTTP/1.1\r\n\r\n",
         OrvaneLanRequest{"GET", "/", Query{{"n", "2"}}, ""}},
    };
    // Requests are compared as a whole, so a case also fails when a field it does not mention,
    // such as the mark for the length, differs.
    for (const Case& c : cases) {
        EXPECT_EQ(OrvaneLanRequest::parse(c.buffer), c.request) << c.what;
    }
}

TEST(OrvaneLanRequestTest, ViewerIdsKeepOnlyTheHexDigitsOfTheFirst64Characters) {
    // The text is cut to 64 characters first and filtered afterwards. With 63 dashes before "abc"
    // only the "a" lies within the cut; with 64 dashes nothing is left. Letters keep their case,
    // so "ab" and "AB" are different viewers.
    const struct Case {
        // The last case has full-width letters, which Unicode also counts as hexadecimal digits,
        // so the filter works on characters and not on bytes. Its literal is split before the 0,
        // as the compiler would otherwise read that digit as part of the \x86 escape.
        std::string c;
        std::string id;
    } cases[] = {
        {"00ff-AB:cd!", "00ffABcd"},
        {std::string(70, 'a'), std::string(64, 'a')},
        {std::string(63, '-') + "abc", "a"},
        {std::string(64, '-') + "abc", ""},
        {"xyz-!", ""},
        {"\xEF\xBC\xA1\xEF\xBD\x86"
         "0",
         "\xEF\xBC\xA1\xEF\xBD\x86"
         "0"}, // full-width A and f
    };
    for (const Case& c : cases) {
        OrvaneLanRequest request{"GET", "/poll", Query{{"c", c.c}}, ""};
        EXPECT_EQ(request.clientId(), c.id) << c.c;
    }
    EXPECT_EQ(OrvaneLanRequest{}.clientId(), "");
    // The whole text must be a number, with a sign allowed: "5x" gives 0, not 5. Unreadable text
    // gives 0, just as an actual 0 would.
    for (const auto& [n, after] : std::initializer_list<std::pair<const char*, long long>>{
             {"5", 5}, {"-3", -3}, {"+7", 7}, {"x", 0}, {"", 0}, {"5x", 0}}) {
        // The outer parentheses are needed because the preprocessor would split the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ((OrvaneLanRequest{"GET", "/poll", Query{{"n", n}}, ""}.after()), after) << n;
    }
}

// Gives each test its own page folder and a viewer table that records its calls.
class OrvaneLanRouteTest : public ::testing::Test {
protected:
    // Only these two files exist, so a request for orvane.js meets a known name whose file is
    // missing. The folder's path is ready by now, as members are initialised before the
    // constructor's body runs.
    OrvaneLanRouteTest() {
        std::filesystem::create_directories(pages);
        std::ofstream(pages / "remote.html") << "<html>";
        std::ofstream(pages / "orvane.css") << "body{}";
    }
    ~OrvaneLanRouteTest() override { std::filesystem::remove_all(pages); }

    // Takes the same path as a real request, parse and then route, at the fixed time 1000.5. A
    // text that does not parse fails the test but still returns, because an ASSERT cannot be used
    // in a function that returns a value.
    std::string answer(const std::string& request) {
        const std::optional<OrvaneLanRequest> parsed = OrvaneLanRequest::parse(request);
        EXPECT_TRUE(parsed) << request;
        return parsed ? OrvaneLanRoute::route(*parsed, viewers, pages, 1000.5) : std::string();
    }

    // The name of the running test is part of the path, so one test's clean-up does not remove the
    // pages of another.
    std::filesystem::path pages =
        std::filesystem::temp_directory_path() /
        ("orvane-lan-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::string> polled;
    std::vector<std::string> sent;
    // The first callback answers polls, the second takes what viewers send. Both only write down
    // their arguments, for the tests to compare after routing.
    OrvaneLanViewers viewers{
        [this](const std::string& client, std::int64_t after, double now) {
            // The time is cut to a whole number to keep the text simple: 1000.5 is noted as 1000.
            polled.push_back(client + "/" + std::to_string(after) + "/" +
                             std::to_string(static_cast<int>(now)));
            // Each message is JSON text already. The poll's answer places it in its array as it
            // is, without quoting it again.
            return OrvaneLanViewers::Poll{9, {R"({"t":"load"})", R"({"t":"values","values":{}})"}};
        },
        [this](const std::string& client, std::string_view body, double) {
            sent.push_back(client + ":" + std::string(body));
        }};
};

TEST_F(OrvaneLanRouteTest, AnswersTheRoutesAndNothingElse) {
    const std::string notFound =
        OrvaneLanRoute::respond("404 Not Found", "text/plain", "Nenalezeno");
    // Method and path must both match in their exact case, so HEAD, /POLL and a GET of /send are
    // not found. A query does not disturb a page file, as with orvane.css?v=3. The id "xyz" has no
    // hexadecimal digit and leaves no viewer to poll for. A body over the limit is answered like
    // an unknown path. A target of a query alone has the path "/" and gets the page.
    const struct Case {
        const char* request;
        std::string answer;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n",
         OrvaneLanRoute::respond("200 OK", "text/html; charset=utf-8", "<html>")},
        {"GET /index.html HTTP/1.1\r\n\r\n",
         OrvaneLanRoute::respond("200 OK", "text/html; charset=utf-8", "<html>")},
        {"GET /orvane.css?v=3 HTTP/1.1\r\n\r\n",
         OrvaneLanRoute::respond("200 OK", "text/css; charset=utf-8", "body{}")},
        {"GET /orvane.js HTTP/1.1\r\n\r\n",
         OrvaneLanRoute::respond("404 Not Found", "text/plain", "")},
        {"GET /poll?c=A1-b2&n=5 HTTP/1.1\r\n\r\n",
         OrvaneLanRoute::respond(
             "200 OK", "application/json",
             R"({"seq":9,"messages":[{"t":"load"},{"t":"values","values":{}}]})")},
        {"POST /send?c=ff HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
         OrvaneLanRoute::respond("204 No Content", "text/plain", "")},
        {"HEAD / HTTP/1.1\r\n\r\n", notFound},
        {"POST /poll?c=ff HTTP/1.1\r\n\r\n", notFound},
        {"GET /send?c=ff HTTP/1.1\r\n\r\n", notFound},
        {"GET /poll?c=xyz HTTP/1.1\r\n\r\n", notFound},
        {"GET /POLL?c=ff HTTP/1.1\r\n\r\n", notFound},
        {"POST /send?c=ff HTTP/1.1\r\nContent-Length: 300001\r\n\r\n", notFound},
        {"POST /send?c=ff HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", notFound},
        {"GET ?c=ff HTTP/1.1\r\n\r\n",
         OrvaneLanRoute::respond("200 OK", "text/html; charset=utf-8", "<html>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer(c.request), c.answer) << c.request;
    }
    // One entry in each list means that the refused polls and sends above did not reach the
    // callbacks. The id arrives filtered, "A1-b2" as "A1b2".
    EXPECT_EQ(polled, std::vector<std::string>{"A1b2/5/1000"});
    EXPECT_EQ(sent, std::vector<std::string>{"ff:{}"});
}

TEST_F(OrvaneLanRouteTest, EveryAnswerHasTheSameHeadAndClosesTheConnection) {
    // The length counts the bytes of the body, 10 for "Nenalezeno". The whole text is compared,
    // since the other tests build their expected answers with respond() and would not notice a
    // changed header.
    EXPECT_EQ(OrvaneLanRoute::respond("404 Not Found", "text/plain", "Nenalezeno"),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n"
              "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Referrer-Policy: no-referrer\r\nConnection: close\r\n\r\nNenalezeno");
    // Without messages the array is empty but present, and the sequence number is still given.
    EXPECT_EQ(OrvaneLanRoute::pollBody({4, {}}), R"({"seq":4,"messages":[]})");
    // Without a page folder the page is not found, with an empty body.
    const std::optional<OrvaneLanRequest> page = OrvaneLanRequest::parse("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(OrvaneLanRoute::route(*page, viewers, std::nullopt, 0),
              OrvaneLanRoute::respond("404 Not Found", "text/plain", ""));
}

} // namespace
} // namespace tarvik
