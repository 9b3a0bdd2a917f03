#pragma once
// The packer's in-process tests run in a fresh game directory, made the
// current directory, with TMP unset, no faults armed, and g_screen's cursor
// at a known start.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game_dir.h"
#include "platform/dos/dos.h"
#include "packer/mail/plan.h"

namespace packertest {

class PackerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    gamedir::TempDir dir;
    gamedir::EnvSetting tmp{"TMP", std::nullopt};

private:
    std::string oldDir_;
};

// For tests that go through many cases, each in a directory of its own.
class CaseByCase : public PackerTest {
protected:
    // A fresh directory holding the files, made the current one. The one
    // before stays until then, so the next can't take its inode and pass for
    // it in the file layer's index.
    void freshDirectory(const gamedir::Snapshot& files);

private:
    std::unique_ptr<gamedir::TempDir> game_;
};

// The start of a run in the in-process tests, which names its folder.
inline constexpr std::time_t kStarted = 1798000000;

// Where a file set aside by a run started at kStarted lies; "" for the run's folder.
std::string setAside(const std::string& name = "");
// The same for a held file.
std::string held(const std::string& name = "");

// text with each summary line naming the player file as a run in the current
// directory does, by its absolute path: "dvpack: /tmp/x/PLAYER.DAT: 5 records, ...".
std::string namingCurrentDirectory(const std::string& text);

// The status field on row 10 as it shows a message with its dots.
std::string statusField(const std::string& message);

// The plan a run makes of playerName: its records scanned once, the mail not read.
WorkPlan runsPlan(const std::string& playerName, std::int64_t records, std::optional<std::int32_t> marriedSlot,
                  std::string_view caseReference);

// The exit code a run cut off by cutOffAt ends with.
inline constexpr int kCutOff = 99;
// Cuts the run off just before the n-th call of the kind does its work.
std::function<void()> cutOffAt(dos::Kind kind, std::uint64_t n);
// What body returns, run in a child with no fault armed but arm's; -1 when
// the child ended otherwise than by exiting.
int exitCodeInChild(const std::function<int()>& body, const std::function<void()>& arm = {});
// The calls of the kind body makes, counted in a child with no fault armed but arm's.
std::uint64_t callsInChild(dos::Kind kind, const std::function<void()>& body, const std::function<void()>& arm = {});

// Armed before a run: its link of the original's temporary name is refused,
// as a file system without links refuses it, so the original is moved aside.
void refuseLinks();

// The failing-call loop: each call of kind that a run makes on a case set up
// by freshCase, failed in turn (once, or from then on) on a case set up
// afresh; body runs the case and is told which call failed ("call 3 of kind 2").
void forEachFailedCall(dos::Kind kind, dos::Repeat repeat, const std::function<void()>& freshCase,
                       const std::function<void(const std::string& what)>& body);

}  // namespace packertest
