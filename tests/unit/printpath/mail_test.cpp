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
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "printpath/common/notice.h"
#include "runtime/nls.h"
#include "tests/unit/character_set.h"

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
