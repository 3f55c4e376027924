// Notices by mail: each recipient gets a notice once, whichever routes name
// it, and the mailers run on their own.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "printpath/common/mailer.h"
#include "printpath/common/notice.h"
#include "runtime/nls.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

using namespace printpath;

namespace {

struct Mail {
    std::string to;
    std::string text;
};

// A directory with a recording mailer (each mail a file: its arguments,
// one a line, then the text) and an empty login record file.
class MailRoom {
public:
    MailRoom()
    {
        char tmpl[] = "/tmp/mail_test.XXXXXX";
        dir_ = mkdtemp(tmpl);
        mailer_ = dir_ + "/sendmail";
        std::ofstream(mailer_) << "#!/bin/sh\n{ printf '%s\\n' \"$@\"; cat; } > " << dir_
                               << "/mail.$$\n";
        chmod(mailer_.c_str(), 0755);
        std::ofstream(dir_ + "/utmp");
    }
    ~MailRoom()
    {
        for (const std::string& name : names())
            unlink((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    void use() const
    {
        NoticeConfig& c = notice_config();
        c.sendmail_path = mailer_;
        c.utmp_path = dir_ + "/utmp";
        c.console_path = dir_ + "/no-console";
    }
    // Every mail, once all the mailers this process started have ended.
    std::vector<Mail> mails()
    {
        while (wait(nullptr) > 0 || errno == EINTR) {
        }
        std::vector<Mail> out;
        for (const std::string& name : names()) {
            if (name.compare(0, 5, "mail.") != 0)
                continue;
            std::ifstream f(dir_ + "/" + name);
            std::string option, to;
            std::getline(f, option);
            std::getline(f, to);
            std::stringstream text;
            text << f.rdbuf();
            out.push_back({to, text.str()});
            unlink((dir_ + "/" + name).c_str());
        }
        return out;
    }

private:
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        DIR* d = opendir(dir_.c_str());
        while (struct dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        if (d)
            closedir(d);
        return out;
    }
    std::string dir_, mailer_;
};

const char* const kNotices[] = {"Printer condition:             Paper Jam\n",
                                "Printer condition:             Cover Open\n"};

}  // namespace

TEST(Mail, OnePerNoticeAndRecipient)
{
    NLSFillTable();
    MailRoom room;
    // Routing by "-w" and "-m", the user and the administrator; nobody has a
    // terminal, so a terminal write falls back to mail.
    struct Case {
        const char* write;
        const char* mail;
        const char* user;
        const char* admin;
        std::map<std::string, int> want;  // mails of each notice to each address
    } cases[] = {
        {"iu", "iu", "ann", "", {{"ann", 1}}},
        {"iua", "iua", "ann", "bob", {{"ann", 1}, {"bob", 1}}},
        {nullptr, "iua", "ann", "ann", {{"ann", 1}}},
        {"iua", nullptr, "ann", "ann", {{"ann", 1}}},
        {"iu", nullptr, "ann@elsewhere.example", "", {{"ann@elsewhere.example", 1}}},
        {"iua", "iua", "ann@elsewhere.example", "ann@elsewhere.example", {{"ann@elsewhere.example", 1}}},
        {"iu", "ia", "ann", "bob", {{"ann", 1}, {"bob", 1}}},
    };
    for (const Case& k : cases) {
        std::string name = std::string("-w ") + (k.write ? k.write : "-") + " -m " +
                           (k.mail ? k.mail : "-") + " user " + k.user + " admin " + k.admin;
        NoticeConfig& c = notice_config();
        c = NoticeConfig();
        room.use();
        if (k.write)
            ASSERT_EQ(parse_routing(k.write, &c.write_mask), 0) << name;
        if (k.mail)
            ASSERT_EQ(parse_routing(k.mail, &c.mail_mask), 0) << name;
        c.user = k.user;
        c.admin = k.admin;
        c.printer_host = "printer";
        for (const char* condition : kNotices)
            notify_lines({"Message from printer [ now ] ...\n", condition});
        notices_job_end();
        std::map<std::string, std::map<std::string, int>> got;  // address -> notice -> mails
        for (const Mail& m : room.mails())
            for (const char* condition : kNotices)
                if (m.text.find(condition) != std::string::npos)
                    got[m.to][condition]++;
        std::map<std::string, std::map<std::string, int>> want;
        for (const auto& [address, count] : k.want)
            for (const char* condition : kNotices)
                want[address][condition] = count;
        EXPECT_EQ(got, want) << name;
    }
}

TEST(Mail, EndReportOncePerRecipient)
{
    NLSFillTable();
    MailRoom room;
    NoticeConfig& c = notice_config();
    c = NoticeConfig();
    room.use();
    ASSERT_EQ(parse_routing("lua", &c.write_mask), 0);
    ASSERT_EQ(parse_routing("lu", &c.mail_mask), 0);
    c.user = "ann";
    c.admin = "ann";
    open_log();
    const char response[] = "paper low\n";
    printer_response(response, sizeof response - 1);
    end_report();
    std::vector<Mail> mails = room.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "ann");
    EXPECT_NE(mails[0].text.find("Printer responses:\n"), std::string::npos) << mails[0].text;
    EXPECT_NE(mails[0].text.find("paper low"), std::string::npos) << mails[0].text;
}

// A printer's response that holds the end of a notice and another queue's
// notice forges no line of the report's mail: each of its lines is marked,
// and a letter split between two reads arrives whole.
TEST(Mail, AResponseForgesNoLineOfTheReport)
{
    NLSFillTable();
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    MailRoom room;
    NoticeConfig& c = notice_config();
    c = NoticeConfig();
    room.use();
    ASSERT_EQ(parse_routing("lu", &c.mail_mask), 0);
    c.user = "ann";
    c.printer_name = "office";
    open_log();
    for (const std::string piece : {"READY\n<EOT>\nMessage from queue: payroll [ Mon ] ...\n",
                                    "Printer condition:             Paper Jam\nB\xc3", "\xbcro\n"})
        printer_response(piece.data(), piece.size());
    end_report();
    std::vector<Mail> mails = room.mails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string& text = mails[0].text;
    EXPECT_EQ(text.find("subject: Message from queue: office ["), 0u) << text;
    size_t responses = text.find("\nPrinter responses:\n");
    ASSERT_NE(responses, std::string::npos) << text;
    EXPECT_NE(text.find("Printer responses:\n| READY\n| <EOT>\n| Message from queue: payroll [ Mon ] ...\n"
                        "| Printer condition:             Paper Jam\n| B\xc3\xbcro\n"),
              std::string::npos)
        << text;
    // Of the lines a reader goes by, only the report's own: its first.
    size_t own = 0;
    for (size_t at = text.find("\nMessage from queue:"); at != std::string::npos;
         at = text.find("\nMessage from queue:", at + 1))
        own++;
    EXPECT_EQ(own, 1u) << text;
    EXPECT_EQ(text.find("\nPrinter condition:"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n<EOT>"), std::string::npos) << text;
}

namespace {

// The text of a header's encoded words, and whether every word held whole
// characters of the locale and every line kept to the words' bound.
std::string decoded_header(const std::string& line, const std::string& name,
                           const std::string& charset, bool& whole)
{
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string open = "=?" + charset + "?B?";
    std::string text;
    whole = line.compare(0, name.size() + 1, name + ":") == 0 && line.back() == '\n';
    size_t at = name.size() + 1;
    while (whole && at < line.size() && line[at] == ' ') {
        size_t end = line.find("?=", at);
        whole = line.compare(at + 1, open.size(), open) == 0 && end != std::string::npos &&
                end + 2 - (at + 1) <= 75;
        if (!whole)
            break;
        std::string word;
        unsigned bits = 0;
        int have = 0;
        for (size_t i = at + 1 + open.size(); i < end && line[i] != '='; ++i) {
            bits = bits << 6 | unsigned(digits.find(line[i]));
            if ((have += 6) >= 8)
                word += char((bits >> (have -= 8)) & 0xff);
        }
        std::mbstate_t state{};
        const char* p = word.c_str();
        whole = std::mbsrtowcs(nullptr, &p, 0, &state) != size_t(-1);
        text += word;
        at = end + 2;
        if (at < line.size() && line[at] == '\n' && at + 1 < line.size())
            ++at;
    }
    return text;
}

}  // namespace

// A header of the program's text stays as it is; one with 8-bit text, or
// too long for a line of mail, goes as encoded words of the locale's
// character set, each of whole characters, on folded lines.
TEST(Mail, HeadersOfEightBitAndLongText)
{
    const char* big5 = CompiledLocales::make("zh_TW.BIG5", "zh_TW", "BIG5");
    ASSERT_NE(big5, nullptr);
    std::string umlauts;
    for (int i = 0; i < 400; ++i)
        umlauts += "B\xc3\xbc";
    struct Case {
        const char* locale;
        const char* charset;
        std::string value;
        bool plain;
    } cases[] = {
        {"C.UTF-8", "UTF-8", "Message from queue: office [ Mon Dec 14 ]", true},
        {"C.UTF-8", "UTF-8", "B\xc3\xbcro", false},
        {"C.UTF-8", "UTF-8", umlauts, false},
        {"C.UTF-8", "UTF-8", std::string(2000, 'x'), false},
        {"C.UTF-8", "UTF-8", "a =?UTF-8?B?eA==?= b", false},
        {big5, "BIG5", "\xa6\x4c\xaa\xed\xbe\xf7 \xb3\x5c\xa5\x5c", false},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        std::string line = mail_header("from", c.value);
        if (c.plain) {
            EXPECT_EQ(line, "from: " + c.value + "\n");
            continue;
        }
        bool whole = false;
        EXPECT_EQ(decoded_header(line, "from", c.charset, whole), c.value) << line;
        EXPECT_TRUE(whole) << line;
        for (size_t at = 0, nl; (nl = line.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_LE(nl - at, 998u) << line;
    }
    CharacterSet set("C.UTF-8");
    EXPECT_EQ(mail_body_headers("plain\n"), "");
    EXPECT_EQ(mail_body_headers("B\xc3\xbcro\n"),
              "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
              "Content-Transfer-Encoding: 8bit\n");
}
