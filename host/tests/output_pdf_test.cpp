// PDF printing: real prints checked with poppler's tools, and stand-in engines for the failures
// a real browser will not produce on demand.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "output/pdf_print.h"
#include "test_support.h"

namespace velmar::testing {
namespace {

// Three A4 pages with "Seite N" centred in the bottom margin.
const std::string kDocument = R"(<!doctype html><html><head><meta charset="utf-8"><style>
@page { size: A4; margin: 20mm; @bottom-center { content: "Seite " counter(page); } }
section { break-after: page; }
</style></head><body><section>第一页</section><section>第二页</section><section>第三页</section></body></html>)";

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

TEST(PdfPrint, PrintsTheDocumentsOwnPageRulesAndLeavesNothingBehind) {
  TempDir tmp, out;
  Harness harness({{"TMPDIR", tmp.path().string()}});
  auto pdf = out / "章节.pdf";
  auto answer = harness.call("print_html_to_pdf", {{"html", kDocument}, {"outputPath", pdf.string()}});
  ASSERT_EQ(answer.value("ok", json("missing")), nullptr) << answer.dump();

  auto info = run("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  auto text = run("pdftotext -layout '" + pdf.string() + "' -");
  for (const char* footer : {"Seite 1", "Seite 2", "Seite 3"}) EXPECT_NE(text.find(footer), std::string::npos) << text;
  EXPECT_NE(text.find("第二页"), std::string::npos);
  // No browser header or footer: no date, title or file URL on the page.
  EXPECT_EQ(text.find("quarn_pdf_"), std::string::npos) << text;
  EXPECT_EQ(text.find("file://"), std::string::npos) << text;
  EXPECT_TRUE(entries(tmp.path()).empty()) << "temporary files left behind";
}

TEST(PdfPrint, UnwritableOutputFailsAndCleansUp) {
  TempDir tmp;
  Harness harness({{"TMPDIR", tmp.path().string()}});
  auto answer = harness.call("print_html_to_pdf", {{"html", kDocument}, {"outputPath", (tmp / "missing/dir/x.pdf").string()}});
  EXPECT_EQ(answer.value("err", ""), "PrintToPdf error: No such file or directory (os error 2)") << answer.dump();
  EXPECT_TRUE(entries(tmp.path()).empty());
}

TEST(PdfPrint, ConcurrentPrintsAreIndependent) {
  TempDir out;
  std::expected<void, std::string> a, b;
  std::thread ta([&] { a = output::print_html_to_pdf("<p>A</p>", out / "a.pdf"); });
  std::thread tb([&] { b = output::print_html_to_pdf("<p>B</p>", out / "b.pdf"); });
  ta.join();
  tb.join();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_NE(run("pdftotext '" + (out / "a.pdf").string() + "' -").find("A"), std::string::npos);
  EXPECT_NE(run("pdftotext '" + (out / "b.pdf").string() + "' -").find("B"), std::string::npos);
}

// Stand-in engines on PATH, each a shell script named chromium.
class FakeEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", bin_.path().c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }
  void install(const std::string& body) {
    auto script = bin_.write("chromium", "#!/bin/sh\n" + body + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  TempDir bin_, out_;

 private:
  std::string saved_path_;
};

TEST_F(FakeEngine, EngineFailuresMapToPrintErrors) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"exit 3", "PrintToPdf error: chromium exited with status 3"},
      {"kill -9 $$", "PrintToPdf error: chromium ended by signal 9"},
      {"exit 0", "PrintToPdf returned false"},
  };
  for (const auto& c : cases) {
    install(c.script);
    auto r = output::print_html_to_pdf("<p>x</p>", out_ / "x.pdf");
    ASSERT_FALSE(r) << c.script;
    EXPECT_EQ(r.error(), c.error) << c.script;
    EXPECT_FALSE(fs::exists(out_ / "x.pdf")) << c.script;
  }
}

TEST_F(FakeEngine, MissingEngineIsNamed) {
  auto r = output::print_html_to_pdf("<p>x</p>", out_ / "x.pdf");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "PrintToPdf call: the PDF engine `chromium` was not found on PATH");
}

TEST_F(FakeEngine, TheEnginesOwnTemporaryFoldersGoOnEveryOutcome) {
  // The real engine keeps org.chromium.Chromium.* folders in its temporary folder and leaves them
  // when it is ended; this one makes such a folder, says where, and then ends or hangs.
  auto where = out_ / "where";
  const std::string make = "d=\"${TMPDIR:-/tmp}/org.chromium.Chromium.test$$\"; mkdir \"$d\"; echo \"$d\" > '" +
                           where.string() + "'\n";
  struct Case {
    const char* what;
    const char* then;
  } cases[] = {{"timed out", "sleep 600"}, {"failed", "exit 3"}};
  for (const auto& c : cases) {
    install(make + c.then);
    ASSERT_FALSE(output::print_html_to_pdf("<p>x</p>", out_ / "x.pdf", std::chrono::milliseconds(1000))) << c.what;
    std::string folder = read_text(where);
    while (!folder.empty() && folder.back() == '\n') folder.pop_back();
    ASSERT_FALSE(folder.empty()) << c.what;
    EXPECT_FALSE(folder.starts_with("/tmp/org.chromium")) << "kept out of the shared temporary folder: " << folder;
    EXPECT_FALSE(fs::exists(folder)) << c.what << ": " << folder;
  }
}

TEST_F(FakeEngine, TimeOutEndsTheEngineAndEveryHelper) {
  // The engine starts a helper, records both ids, and hangs.
  auto pids = out_ / "pids";
  install("/bin/sleep 600 &\necho $$ $! > '" + pids.string() + "'\nwait");
  auto r = output::print_html_to_pdf("<p>x</p>", out_ / "x.pdf", std::chrono::milliseconds(500));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "PrintToPdf timed out");
  std::istringstream ids(read_text(pids));
  pid_t engine = 0, helper = 0;
  ids >> engine >> helper;
  ASSERT_GT(helper, 0);
  EXPECT_NE(kill(engine, 0), 0);
  // The helper was killed with its group. Signal delivery and reaping by init are asynchronous, so
  // wait until it is gone or a zombie rather than reading its state once.
  auto ended = [&] {
    auto state = read_text("/proc/" + std::to_string(helper) + "/stat");
    return state.empty() || state.find(") Z") != std::string::npos;
  };
  for (int i = 0; i < 100 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(ended()) << read_text("/proc/" + std::to_string(helper) + "/stat");
}

}  // namespace
}  // namespace velmar::testing
