/*
 * Builds a compact JSON array by appending text straight into one byte buffer, with content drawn
 * from a seeded generator. One function per kind of object writes through a shared Writer, which
 * holds the buffer, the generator and the comma state, and issue() nests the other objects inside
 * its own. All draws come from a single sequence, so adding, removing or moving one changes the
 * values drawn after it. Writer does not check the nesting: callers pair begin with end and write
 * exactly one value after each key.
 */
#include "trackerpayload.h"

#include <QtCore/qlist.h>

#include <array>
#include <random>

namespace VelmoraTest {

namespace {

// The position matters: user() derives the id from the index and treats index 4, the bot login, as
// a special case.
constexpr std::array logins = { "octavia", "mkowalski", "jürgen-b", "li-wei",  "dependabot[bot]",
                                "sam_o",   "renée",     "tkato",    "priya-n", "hbauer" };
// The number of entries bounds the draws in sentence(), so adding or removing a word changes the
// output for a given seed. The non-ASCII words reach the output as plain UTF-8.
constexpr std::array words
        = { "crash",   "when",  "parsing",   "large", "responses", "timeout",    "on",
            "retry",   "the",   "client",    "fails", "to",        "decode",     "nested",
            "arrays",  "über",  "configure", "proxy", "settings",  "regression", "in",
            "release", "build", "日本語",    "docs" };
constexpr std::array labelNames
        = { "bug",           "enhancement", "good first issue", "needs triage",
            "documentation", "performance", "wontfix",          "area: network" };
constexpr std::array languages = { "C++", "Python", "Rust", "Go", "TypeScript" };

// Appends the parts of one JSON document in the order a server writes
// them, with the separators between members and items.
class Writer
{
public:
    explicit Writer(quint32 seed) : random(seed) { }

    QByteArray bytes;

    // Gives 0 to bound - 1. The C++ standard fixes the sequence of mt19937, so the remainder is
    // the same with each standard library, which the std distributions do not promise. bound must
    // be positive, as zero would divide by zero.
    int below(int bound) { return int(random() % quint32(bound)); }
    // Takes one draw whatever the outcome: chance(30) holds for the draws 0 to 29 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }

    void begin(char bracket)
    {
        separate();
        bytes += bracket;
        // The first child of the new array or object gets no comma.
        first = true;
    }
    void end(char bracket)
    {
        bytes += bracket;
        // The closed container is itself an item of its parent, so a following sibling needs a
        // comma, even when the container was empty. This is why one flag is enough for nesting of
        // any depth.
        first = false;
    }
    // Names are written without escaping, so they must not contain quotes or backslashes.
    void key(const char *name)
    {
        separate();
        bytes += '"';
        bytes += name;
        bytes += "\":";
        // The value calls separate() too; without this reset it would put a comma right after the
        // colon.
        first = true;
    }
    // Escapes the quote, the backslash and the newline only, so the text must hold no other
    // control characters. The bytes of multi-byte UTF-8 characters are all above 0x7f and never
    // match a case.
    void text(const QByteArray &value)
    {
        separate();
        bytes += '"';
        for (char c : value) {
            switch (c) {
            case '"':
                bytes += "\\\"";
                break;
            case '\\':
                bytes += "\\\\";
                break;
            case '\n':
                bytes += "\\n";
                break;
            default:
                bytes += c;
            }
        }
        bytes += '"';
        first = false;
    }
    // The value must already be valid JSON, such as a number, true or null.
    void raw(const QByteArray &value)
    {
        separate();
        bytes += value;
        first = false;
    }
    void member(const char *name, const QByteArray &value)
    {
        key(name);
        text(value);
    }
    void number(const char *name, qint64 value)
    {
        key(name);
        raw(QByteArray::number(value));
    }
    void boolean(const char *name, bool value)
    {
        key(name);
        raw(value ? "true" : "false");
    }
    void null(const char *name)
    {
        key(name);
        raw("null");
    }
    // Takes six draws. Successive dates are independent of each other, so updated_at can lie
    // before created_at.
    void dateTime(const char *name)
    {
        // One draw after another: the order of arguments is unspecified.
        int parts[6];
        // Year, month, day, hour, minute and second. The 28 keeps the day valid in every month.
        const int bounds[6] = { 7, 12, 28, 24, 60, 60 };
        // The year starts at 18, month and day at 1, the rest at 0: the draws 3, 0, 9, 5, 7, 2
        // give 2021-01-10T05:07:02Z.
        for (int i = 0; i < 6; ++i)
            parts[i] = below(bounds[i]) + (i == 0 ? 18 : i < 3 ? 1 : 0);
        key(name);
        text(QString::asprintf("20%02d-%02d-%02dT%02d:%02d:%02dZ", parts[0], parts[1], parts[2],
                               parts[3], parts[4], parts[5])
                     .toLatin1());
    }
    // Takes one draw per word, so words can repeat; a count of 0 gives an empty text.
    QByteArray sentence(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ' ';
            out += words[size_t(below(int(words.size())))];
        }
        return out;
    }

private:
    void separate()
    {
        if (!first)
            bytes += ',';
        first = false;
    }

    std::mt19937 random;
    // True at the start, just after an opening bracket and just after a key: the places where the
    // next item takes no comma.
    bool first = true;
};

// Both bases end in a slash, so the paths appended to them start without one.
const QByteArray api = "https://tracker.example.com/api/";
const QByteArray site = "https://tracker.example.com/";

// index must be a valid position in logins. The id and the URLs depend on it alone, so a login has
// the same ones wherever it appears, while the two optional members are drawn anew each time.
void user(Writer &w, int index)
{
    const QByteArray login = logins[size_t(index)];
    const QByteArray users = api + "users/" + login;
    w.begin('{');
    w.member("login", login);
    w.number("id", 1000 + index);
    w.member("node_id", "MDQ6VXNlcj" + QByteArray::number(7000 + index));
    w.member("avatar_url",
             "https://avatars.example.com/u/" + QByteArray::number(1000 + index) + "?v=4");
    w.member("gravatar_id", "");
    w.member("url", users);
    w.member("html_url", site + login);
    w.member("followers_url", users + "/followers");
    w.member("following_url", users + "/following{/other_user}");
    w.member("gists_url", users + "/gists{/gist_id}");
    w.member("starred_url", users + "/starred{/owner}{/repo}");
    w.member("subscriptions_url", users + "/subscriptions");
    w.member("organizations_url", users + "/orgs");
    w.member("repos_url", users + "/repos");
    w.member("events_url", users + "/events{/privacy}");
    w.member("received_events_url", users + "/received_events");
    w.member("type", index == 4 ? "Bot" : "User");
    w.boolean("site_admin", false);
    // The member is either null or absent, so readers meet both forms; email below works the same
    // way.
    if (w.chance(30))
        w.null("name");
    if (w.chance(20))
        w.null("email");
    w.end('}');
}

void label(Writer &w, int index)
{
    w.begin('{');
    w.number("id", 208045946 + index);
    w.member("node_id", "MDU6TGFiZWwyMDgwNDU5" + QByteArray::number(index));
    w.member("url", api + "repos/acme/widgets/labels/" + QByteArray(labelNames[size_t(index)]));
    w.member("name", labelNames[size_t(index)]);
    // The mask keeps the colour within six hex digits and the padding would restore leading zeros:
    // index 0 gives 10a0f0, index 1 gives 2141e0.
    w.member("color",
             QByteArray::number((0x10a0f0 * (index + 1)) & 0xffffff, 16).rightJustified(6, '0'));
    w.boolean("default", index == 0);
    if (w.chance(50))
        w.null("description");
    else
        w.member("description", w.sentence(5));
    w.end('}');
}

void milestone(Writer &w, int number)
{
    w.begin('{');
    w.member("url", api + "repos/acme/widgets/milestones/" + QByteArray::number(number));
    w.member("html_url", site + "acme/widgets/milestone/" + QByteArray::number(number));
    w.member("labels_url",
             api + "repos/acme/widgets/milestones/" + QByteArray::number(number) + "/labels");
    w.number("id", 1002604 + number);
    w.member("node_id", "MDk6TWlsZXN0b25lMTAwMjYwNA" + QByteArray::number(number));
    w.number("number", number);
    // Multiples of three are closed. closed_at below is a draw of its own and does not follow the
    // state.
    w.member("state", number % 3 ? "open" : "closed");
    w.member("title", "v" + QByteArray::number(number) + ".0");
    w.member("description", w.sentence(8));
    // The key comes first, then the nested object as its value; the reset in key() keeps the
    // object's opening bracket free of a comma.
    w.key("creator");
    user(w, w.below(int(logins.size())));
    w.number("open_issues", w.below(40));
    w.number("closed_issues", w.below(200));
    w.dateTime("created_at");
    w.dateTime("updated_at");
    if (w.chance(50))
        w.null("closed_at");
    else
        w.dateTime("closed_at");
    if (w.chance(30))
        w.null("due_on");
    else
        w.dateTime("due_on");
    w.end('}');
}

void repository(Writer &w, int index)
{
    const QByteArray name = QByteArray("widgets-") + QByteArray::number(index);
    const QByteArray full = "acme/" + name;
    const QByteArray repos = api + "repos/" + full;
    w.begin('{');
    w.number("id", 1296269 + index);
    w.member("node_id", "MDEwOlJlcG9zaXRvcnkxMjk2MjY5" + QByteArray::number(index));
    w.member("name", name);
    w.member("full_name", full);
    w.boolean("private", false);
    w.key("owner");
    user(w, index % int(logins.size()));
    w.member("html_url", site + full);
    w.member("description", w.sentence(9));
    w.boolean("fork", false);
    w.member("url", repos);
    w.member("issues_url", repos + "/issues{/number}");
    w.member("pulls_url", repos + "/pulls{/number}");
    w.member("clone_url", site + full + ".git");
    if (w.chance(40))
        w.null("homepage");
    else
        w.member("homepage", "https://" + name + ".example.org");
    w.member("language", languages[size_t(index % int(languages.size()))]);
    w.number("stargazers_count", w.below(90000));
    w.number("forks_count", w.below(9000));
    w.key("topics");
    w.begin('[');
    // The count, 0 to 3, is drawn once in the initializer; in the loop condition it would be drawn
    // again on each pass.
    for (int i = 0, n = w.below(4); i < n; ++i)
        w.text(words[size_t(w.below(int(words.size())))]);
    w.end(']');
    w.key("license");
    if (w.chance(20)) {
        // The key is already written, so this is raw() and not null(), which would write a key as
        // well.
        w.raw("null");
    } else {
        w.begin('{');
        w.member("key", "mit");
        w.member("name", "MIT License");
        w.member("spdx_id", "MIT");
        w.member("url", api + "licenses/mit");
        w.member("node_id", "MDc6TGljZW5zZTEz");
        w.end('}');
    }
    w.dateTime("created_at");
    w.dateTime("updated_at");
    w.dateTime("pushed_at");
    w.member("default_branch", "main");
    w.end('}');
}

void issue(Writer &w, int number)
{
    const QByteArray issueUrl = api + "repos/acme/widgets/issues/" + QByteArray::number(number);
    // Drawn once up front, so that state, closed_at and state_reason agree.
    const bool closed = w.chance(40);
    w.begin('{');
    w.member("url", issueUrl);
    w.member("repository_url", api + "repos/acme/widgets");
    w.member("labels_url", issueUrl + "/labels{/name}");
    w.member("comments_url", issueUrl + "/comments");
    w.member("events_url", issueUrl + "/events");
    w.member("html_url", site + "acme/widgets/issues/" + QByteArray::number(number));
    w.number("id", 1800000000 + number);
    // The product is computed as int, so number must not exceed 271181.
    w.member("node_id", "I_kwDOABCD5c5" + QByteArray::number(number * 7919));
    w.number("number", number);
    w.member("title", w.sentence(4 + w.below(8)));
    w.key("user");
    user(w, w.below(int(logins.size())));
    w.key("labels");
    w.begin('[');
    for (int i = 0, n = w.below(4); i < n; ++i)
        label(w, w.below(int(labelNames.size())));
    w.end(']');
    w.member("state", closed ? "closed" : "open");
    w.boolean("locked", w.chance(5));
    // Drawn before both members so that they agree on emptiness: 0 gives null and an empty array.
    // Otherwise the users are separate draws, and assignee need not be among assignees.
    const int assignees = w.below(3);
    w.key("assignee");
    if (assignees == 0)
        w.raw("null");
    else
        user(w, w.below(int(logins.size())));
    w.key("assignees");
    w.begin('[');
    for (int i = 0; i < assignees; ++i)
        user(w, w.below(int(logins.size())));
    w.end(']');
    w.key("milestone");
    if (w.chance(40))
        w.raw("null");
    else
        milestone(w, 1 + w.below(12));
    w.number("comments", w.below(60));
    w.dateTime("created_at");
    w.dateTime("updated_at");
    if (closed)
        w.dateTime("closed_at");
    else
        w.null("closed_at");
    w.member("author_association", w.chance(50) ? "MEMBER" : "CONTRIBUTOR");
    w.null("active_lock_reason");
    if (w.chance(15)) {
        w.null("body");
    } else {
        // One draw after another: the order of the operands of + is unspecified.
        QByteArray body = "### Steps\n\n1. " + w.sentence(10);
        // The quotes and newlines here and the backslashes in the next line exercise each escape
        // in text(); the emoji adds a four-byte UTF-8 character.
        body += "\n2. run `make \"check\"`\n\n" + w.sentence(20 + w.below(40));
        body += "\n\n> expected: " + w.sentence(6) + " — see C:\\logs\\run.txt 🎉";
        w.member("body", body);
    }
    w.key("reactions");
    w.begin('{');
    w.member("url", issueUrl + "/reactions");
    w.number("total_count", w.below(30));
    w.number("+1", w.below(20));
    w.number("-1", w.below(3));
    w.number("laugh", w.below(3));
    w.number("heart", w.below(5));
    w.end('}');
    w.member("timeline_url", issueUrl + "/timeline");
    w.null("performed_via_github_app");
    if (closed)
        w.member("state_reason", "completed");
    else
        w.null("state_reason");
    w.key("score");
    // With 17 significant digits a double survives the trip through text exactly, at the price of
    // long fractions: a draw of 100 gives 0.10000000000000001, a draw of 500 gives 0.5.
    w.raw(QByteArray::number(w.below(100000) / 1000.0, 'g', 17));
    w.key("repository");
    repository(w, w.below(5));
    w.key("metadata");
    w.begin('{');
    for (int i = 0, n = w.below(3); i < n; ++i)
        w.member(i == 0 ? "priority" : i == 1 ? "team" : "sprint", w.sentence(1));
    w.end('}');
    w.end('}');
}

} // namespace

// count takes no part in the draws, so for one seed a longer array starts with the same issues as
// a shorter one. Numbers run upwards from 1347; a count of 0 gives an empty array.
QByteArray trackerIssues(int count, quint32 seed)
{
    Writer w(seed);
    w.begin('[');
    for (int i = 0; i < count; ++i)
        issue(w, 1347 + i);
    w.end(']');
    return w.bytes;
}

} // namespace VelmoraTest
