// The store's two ways in: transact() on the one writer, read() on pooled readers beside it; the
// GET routes that read through the latter; and the schema steps brought to an existing file.
#include "ServerHarness.h"
#include "ServerProcess.h"
#include "Store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bexo::server::testing {
namespace {

class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bexo-store-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/server.db";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_, path_;
};

std::int64_t userCount(Db& db) { return db.scalar(-1, "SELECT COUNT(*) FROM users"); }

TEST_F(StoreFile, AReadSeesTheLastCommitWhileTheWriterHoldsItsTransaction) {
  Store store(path_);
  store.transact([](Db& db) { db.query("INSERT INTO users (register_time, invite_code) VALUES ('', 'A')").run(); });
  store.transact([&](Db& db) {
    db.query("INSERT INTO users (register_time, invite_code) VALUES ('', 'B')").run();
    // Another thread reads while this one holds the writer: it is not kept waiting, and sees the
    // last commit, not this transaction's work.
    std::int64_t seen = -1;
    std::thread reader([&] { seen = store.read(userCount); });
    reader.join();
    EXPECT_EQ(seen, 1);
    // A read on the writer's own thread joins its transaction.
    EXPECT_EQ(store.read(userCount), 2);
  });
  EXPECT_EQ(store.read(userCount), 2);
}

TEST_F(StoreFile, WorkInsideAReadReadsAndCannotWrite) {
  Store store(path_);
  store.read([&](Db& outer) {
    // A transact() inside a read joins it rather than taking the writer.
    store.transact([&](Db& inner) { EXPECT_EQ(&inner, &outer); });
    EXPECT_THROW(outer.query("INSERT INTO users (register_time, invite_code) VALUES ('', 'C')").run(), DbError);
  });
  EXPECT_EQ(store.read(userCount), 0);
  // The connection goes back to the pool usable after a failed statement.
  EXPECT_EQ(store.read(userCount), 0);
}

TEST_F(StoreFile, TheLogGoesBackIntoTheFileAndStaysBoundedWhileWritesGoOn) {
  Store store(path_);
  store.transact([](Db& db) { db.exec("CREATE TABLE bulk (b BLOB)"); });
  const std::string row(8000, 'x');  // three pages of log a commit
  const auto before = std::filesystem::file_size(path_);
  // The writer only asks; the store's own thread copies the log back. Commits that never stop
  // leave it no moment to finish between two, so the writer copies the rest itself at a bound,
  // after which the log starts again from its beginning rather than growing on.
  for (int i = 0; i < 6000; ++i) store.transact([&](Db& db) { db.query("INSERT INTO bulk VALUES (?)", Blob{row}).run(); });
  EXPECT_LT(std::filesystem::file_size(path_ + "-wal"), 5000u * (4096 + 24));
  EXPECT_TRUE(eventually([&] { return std::filesystem::file_size(path_) >= before + 5000 * row.size(); }));
  EXPECT_EQ(store.read([](Db& db) { return db.scalar(-1, "SELECT COUNT(*) FROM bulk"); }), 6000);
}

TEST_F(StoreFile, AFileOfStepFifteenKeepsEachUsersNewestFourReplacedTokens) {
  const auto& steps = schemaMigrations();
  ASSERT_GT(steps.size(), 15u);
  {
    Db db(path_);
    for (std::size_t i = 0; i < 15; ++i) db.exec(steps[i]);
    db.exec("PRAGMA user_version=15");
    // User 1 signed in eight times (one token in use), user 2 twice.
    for (int i = 0; i < 8; ++i)
      db.query("INSERT INTO tokens (token, user_id, superseded, created) VALUES (?, 1, ?, ?)", "u1-" + std::to_string(i),
               i < 7 ? 1 : 0, i)
          .run();
    db.exec("INSERT INTO tokens (token, user_id, superseded, created) VALUES ('u2-0', 2, 1, 0), ('u2-1', 2, 0, 1)");
  }
  Store store(path_);
  auto tokens = store.read([](Db& db) {
    std::string all;
    for (auto st = db.query("SELECT token FROM tokens ORDER BY token"); st.step();) all += st.text(0) + " ";
    return all;
  });
  EXPECT_EQ(tokens, "u1-3 u1-4 u1-5 u1-6 u1-7 u2-0 u2-1 ");
}

using ReadRoutes = ServerHarness;

TEST_F(ReadRoutes, AnswerFromTheLastCommitWhileAWriteIsUnderWay) {
  const std::string token = tokenFor("13912345678");
  auto inviteCode = [&] { return api("GET", "/rest/3.0/invite/code/", {{"token", token}})["result"].value("code", ""); };
  const std::string code = inviteCode();
  ASSERT_FALSE(code.empty());
  server_->store().transact([&](Db& db) {
    db.query("UPDATE users SET invite_code = 'HELD01' WHERE invite_code = ?", code).run();
    // The server's worker checks the token and reads beside this transaction, not after it.
    EXPECT_EQ(inviteCode(), code);
  });
  EXPECT_EQ(inviteCode(), "HELD01");
}

TEST_F(ReadRoutes, ReadsAndWritesTogetherEachGetTheirAnswer) {
  const std::string token = tokenFor("13912345678");
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        auto read = api("GET", "/rest/3.0/invite/code/", {{"token", token}});
        auto write = api("POST", "/rest/3.0/user/jpush/",
                         {{"token", token}, {"registration_id", std::to_string(t) + "-" + std::to_string(i)}});
        if (read.value("status", -1) != 0 || read["result"].value("code", "").empty() || write.value("status", -1) != 0)
          ++wrong;
      }
    });
  }
  for (auto& c : clients) c.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE registration_id LIKE '%-19'"), 1);
}

}  // namespace
}  // namespace bexo::server::testing
