/*
 * Runs the import job on a sample ROM in a temporary folder, then checks what it returns, what it
 * leaves on disk and what it logs into the shared ImportState. The fixture calls import_job
 * directly on the test's thread through an ImportReporter, so a test that reads the outcome from
 * the state passes it to finish first. The test of start_import_job covers the background form,
 * where the state is polled until the job stops running. The others feed the helpers alone: the
 * movie counter, the error texts and the movies folder. Expected texts depend on the interface
 * language, which is set before they are read.
 */
#include "runtime/launcher/import_job.hpp"

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "config/language.hpp"
#include "config/settings.hpp"
#include "core/file.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher {
namespace {

namespace fs = std::filesystem;

// The RomFile owns the stream and closes it through PickedFile's closer. The result of fopen goes
// in unchecked, so the path must be that of a file that exists.
RomFile open_rom(const fs::path& path) {
  return RomFile{path, std::unique_ptr<std::FILE, app::PickedFile::Closer>(std::fopen(path.c_str(), "rb"))};
}

// The job's texts are the interface's: these tests read them in French.
void speak_french() { config::apply_language(config::Language::builtin(config::Lang::Fr)); }

// The order of the members matters: assets is built from dir, so dir has to be declared first. The
// assets path is only a name until a job writes there, which is why the tests can look for dir /
// "build" to learn whether anything was written at all.
struct ImportFixture : ::testing::Test {
  ImportFixture() { speak_french(); }
  fs::path write_image(const std::vector<std::uint8_t>& bytes) {
    const auto path = dir / "rom.nds";
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // a path does not allow.
    EXPECT_TRUE(core::write_file(path, bytes));
    return path;
  }
  // Runs the job to its end before returning. The reporter goes away with the call, but the state
  // it wrote to is shared with the fixture, so its log, step and identity can still be read
  // afterwards.
  ImportResult run(std::optional<RomFile> rom, const MovieConverter& converter) {
    ImportReporter reporter(state);
    return import_job(std::move(rom), assets, converter, reporter);
  }

  test::TempDir dir;
  fs::path assets = dir / "build/extracted/assets";
  std::shared_ptr<ImportState> state = std::make_shared<ImportState>();
  // Takes the place of a real conversion: it reports two counter lines and succeeds without
  // writing a video. The last line, [2/2], is what brings the fraction to 1.0 in the movie step.
  MovieConverter two_movies = [this](extract::Reporter& r) -> core::Result<void> {
    r.line("[1/2] intro");
    r.line("[2/2] fin");
    return {};
  };
};

// A full import in two stages, extraction then movies. The pack and the manifest land beside the
// assets path, in its parent folder, and no loose fs folder may remain there.
TEST_F(ImportFixture, ImportsTheSampleIntoOnePackWithItsLog) {
  const auto path = write_image(test::sample_rom());
  // Asked before the run too, so that the true expected further down can only come from the job.
  EXPECT_FALSE(movies_converted(assets));
  ASSERT_EQ(run(open_rom(path), two_movies), ImportResult{ImportSuccess{}});
  state->finish(ImportSuccess{});

  EXPECT_TRUE(fs::is_regular_file(dir / "build/extracted/assets.pak"));
  EXPECT_TRUE(fs::is_regular_file(dir / "build/extracted/manifest.json"));
  EXPECT_FALSE(fs::exists(dir / "build/extracted/fs"));
  EXPECT_TRUE(config::has_extracted_data(assets));
  EXPECT_TRUE(movies_converted(assets));

  const auto s = state->snapshot();
  EXPECT_TRUE(s.succeeded());
  ASSERT_TRUE(s.identity);
  EXPECT_NE(s.identity->find("[YKRP01]"), std::string::npos);
  EXPECT_EQ(s.step, 2);
  EXPECT_EQ(s.fraction, 1.0f);
  // Seven is the number of lines checked below: reading, identity, extraction, time taken,
  // conversion and the two movies. It is a lower bound because the reference check may add notes
  // of its own, and for the same reason the middle lines are searched for and not indexed.
  ASSERT_GE(s.log.size(), 7U);
  EXPECT_EQ(s.log[0], "Lecture de " + path.string());
  const auto summary = std::find(s.log.begin(), s.log.end(), *s.identity);
  ASSERT_NE(summary, s.log.end());  // after the reference check's own notes
  EXPECT_EQ(*(summary + 1), "Extraction des assets…");
  // The duration changes from run to run, so only the start and the end of this line are compared.
  const auto time_line = std::find_if(s.log.begin(), s.log.end(),
                                      [](const std::string& l) { return l.starts_with("Extraction terminée en "); });
  ASSERT_NE(time_line, s.log.end());
  EXPECT_TRUE(time_line->ends_with(" s."));
  EXPECT_EQ(*(time_line + 1), "Conversion des cinématiques…");
  EXPECT_EQ(s.log.end()[-2], "[1/2] intro");
  EXPECT_EQ(s.log.back(), "[2/2] fin");
}

TEST_F(ImportFixture, AnImageOfAnotherGameIsRefusedAndNothingIsWritten) {
  auto image = test::sample_rom();
  // The code YKRP becomes XKRP. Nothing else in the image is adjusted to match, and the refusal
  // must still be the one about the game code.
  image[0x0C] = 'X';  // the game code
  const auto result = run(open_rom(write_image(image)), two_movies);
  const auto* failure = std::get_if<ImportFailure>(&result);
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->message.starts_with(
      "Ce fichier n'est pas la ROM européenne de Lumora (code YKRP attendu). Détail : code jeu XKRP"))
      << failure->message;
  // Identification comes before the first write, so not even the top folder exists after a
  // refusal.
  EXPECT_FALSE(fs::exists(dir / "build"));
  EXPECT_FALSE(state->snapshot().identity);
}

// The file opens and reads without error, it just has no bytes. The failure therefore has to come
// from identification, and its text gives a reason in brackets that is left open here.
TEST_F(ImportFixture, AnEmptyFileFailsAtIdentification) {
  const auto result = run(open_rom(write_image({})), two_movies);
  ASSERT_TRUE(std::holds_alternative<ImportFailure>(result));
  EXPECT_TRUE(
      std::get<ImportFailure>(result).message.starts_with("Ce fichier n'est pas une ROM Nintendo DS lisible ("));
  EXPECT_FALSE(fs::exists(dir / "build"));
}

// A device or a pipe handed over as the image is refused at once: its
// reading would never end.
TEST_F(ImportFixture, WhatIsNoRegularFileIsRefusedAtOnce) {
  int ends[2] = {-1, -1};
  // The write end is closed right after this, so reading the pipe would stop at once: a missing
  // check would show there as a wrong message and not as a hang. /dev/zero has no such end.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  // The table holds bare pointers. Each one passes to a unique_ptr inside the loop, and fdopen has
  // taken over ends[0], so the descriptor must not be closed a second time here.
  const struct {
    fs::path path;
    std::FILE* file;
  } cases[] = {{"/dev/zero", std::fopen("/dev/zero", "rb")}, {dir / "pipe.nds", ::fdopen(ends[0], "rb")}};
  for (const auto& c : cases) {
    ASSERT_NE(c.file, nullptr) << c.path;
    const auto result = run(RomFile{c.path, std::unique_ptr<std::FILE, app::PickedFile::Closer>(c.file)}, two_movies);
    ASSERT_TRUE(std::holds_alternative<ImportFailure>(result)) << c.path;
    EXPECT_EQ(std::get<ImportFailure>(result).message,
              "Lecture impossible de " + c.path.string() + " : pas un fichier ordinaire");
  }
  EXPECT_FALSE(fs::exists(dir / "build"));
}

// With nullopt there is nothing to read, identify or extract. The log is compared whole, so a line
// from one of those stages would fail the test, and the identity stays unset.
TEST_F(ImportFixture, WithoutAnImageOnlyTheMoviesAreConverted) {
  EXPECT_EQ(run(std::nullopt, two_movies), ImportResult{ImportSuccess{}});
  const auto s = state->snapshot();
  EXPECT_EQ(s.log, (std::vector<std::string>{"Conversion des cinématiques…", "[1/2] intro", "[2/2] fin"}));
  EXPECT_FALSE(s.identity);
}

// Extraction is complete before the converter is called, so its error makes the import a failure
// without undoing the files: the data counts as extracted while the movies do not.
TEST_F(ImportFixture, AFailedConversionKeepsTheGameFiles) {
  const auto path = write_image(test::sample_rom());
  const auto result = run(open_rom(path), [](extract::Reporter& r) -> core::Result<void> {
    r.line("[1/3] intro");
    return std::unexpected(core::Error("film 2 illisible"));
  });
  // import_job was called directly, so its result is handed to the state here for succeeded() to
  // read.
  state->finish(result);
  EXPECT_EQ(result, ImportResult{ImportFailure{"La conversion des cinématiques a échoué : film 2 illisible. Le jeu "
                                               "reste jouable, sans les vidéos."}});
  EXPECT_FALSE(state->succeeded());
  EXPECT_TRUE(config::has_extracted_data(assets));
  EXPECT_FALSE(movies_converted(assets));  // a conversion that stopped half-way is not taken as done
}

TEST(MovieCounter, ReadsTheLeadingCounter) {
  // The counter must open the line, and text after the closing bracket is ignored: "[3/4] film"
  // gives 3 / 4 = 0.75. A total of zero gives 1.0 and not a division by zero. Both numbers must be
  // present and fit 32 unsigned bits, so 4294967296 gives nothing while 4294967295 is accepted,
  // and a plus sign is allowed.
  const struct {
    std::string_view line;
    std::optional<float> value;
  } cases[] = {
      {"[3/4] film", 0.75f}, {"[2/0] film", 1.0f},   {"[+1/+2]", 0.5f}, {"[0/4]", 0.0f},
      {"[x/4] film", {}},    {"[3/4 film", {}},      {"[34] film", {}}, {"[/4]", {}},
      {"[3/]", {}},          {"[4294967296/4]", {}}, {" [3/4]", {}},    {"[3/4294967295]", 3.0f / 4294967295.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(movie_counter(c.line), c.value) << c.line;
}

TEST(ImportState, TheCounterRaisesTheFractionOnlyDuringTheMovieStep) {
  ImportState state;
  state.set_step(1, "Extraction des assets…");
  state.push_log("[3/4] a");
  // The same line raises the fraction in step 2 below; in step 1 it is only logged.
  EXPECT_EQ(state.snapshot().fraction, 0.0f);
  state.set_step(2, "Conversion des cinématiques…");
  state.push_log("[3/4] a");
  // One quarter is less than the 0.75 already reached, and the fraction never goes back.
  state.push_log("[1/4] b");
  EXPECT_EQ(state.snapshot().fraction, 0.75f);
  // Comparisons with NaN are false, so a stored NaN would upset each later test for a higher
  // value. It is ignored, and so is the lower 0.5 after it.
  state.set_fraction(std::numeric_limits<float>::quiet_NaN());
  state.set_fraction(0.5f);
  EXPECT_EQ(state.snapshot().fraction, 0.75f);
  // set_step logs its title as well: two titles and three pushed lines make five.
  EXPECT_EQ(state.snapshot().log.size(), 5U);
}

TEST(ImportErrorText, RoutesIdentificationErrorsByTheirDetail) {
  speak_french();
  // The wanted code stands only in the cause, so the whole chain is searched and not just the
  // outer message. The text also holds "SHA-1", which shows that a wrong code is preferred to the
  // reference mismatch tested next.
  const auto with_cause = core::Error("image refusée", core::Error("code jeu ABCD, attendu YKRP (x) SHA-1 0"));
  EXPECT_EQ(import_error_text(0, with_cause),
            "Ce fichier n'est pas la ROM européenne de Lumora (code YKRP attendu). Détail : image refusée: code jeu "
            "ABCD, attendu YKRP (x) SHA-1 0.");
  EXPECT_EQ(import_error_text(0, core::Error("SHA-1 a différent de la référence b")),
            "C'est bien Lumora européen, mais pas la copie de référence (ROM modifiée, patchée ou mal copiée). "
            "Détail : SHA-1 a différent de la référence b.");
  // This text stands alone: unlike the others, it does not repeat the detail.
  EXPECT_EQ(import_error_text(0, core::Error("CRC de l'en-tête invalide : ROM corrompue ou modifiée")),
            "L'en-tête de la ROM est abîmé : la copie est corrompue ou modifiée.");
  EXPECT_EQ(import_error_text(0, core::Error("trop court")),
            "Ce fichier n'est pas une ROM Nintendo DS lisible (trop court).");
  EXPECT_EQ(import_error_text(1, core::Error("disque plein")),
            "L'extraction a échoué : disque plein. Vérifiez la place libre sur le disque et les droits d'écriture du "
            "dossier du jeu.");
  // In the interface's language; the detail stays the reader's own words.
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(import_error_text(0, core::Error("trop court")),
            "This file is not a readable Nintendo DS ROM (trop court).");
  EXPECT_EQ(import_error_text(2, core::Error("x")),
            "The cutscene conversion failed: x. The game stays playable, without the videos.");
  // READ_ERROR and A_FOLDER are reasons that follow the interface's language; any other string is
  // passed through as given.
  EXPECT_EQ(unreadable("/a/rom.nds", READ_ERROR), "Cannot read /a/rom.nds: read error");
  EXPECT_EQ(unreadable("/a/rom.nds", "disque absent"), "Cannot read /a/rom.nds: disque absent")
      << "a reason of the system's stays as it is";
  speak_french();
  EXPECT_EQ(unreadable("/a", A_FOLDER), "Lecture impossible de /a : c'est un dossier, pas un fichier");
}

TEST(MoviesDir, SitsBesideTheExtractionFolder) {
  // Two levels up from the assets, then movies. A bare "assets" has too few parents for that and
  // gets build/movies.
  EXPECT_EQ(movies_dir("build/extracted/assets"), fs::path("build/movies"));
  EXPECT_EQ(movies_dir("assets"), fs::path("build/movies"));
  test::TempDir dir;
  fs::create_directories(dir / "build/movies/part");
  // A movies folder with something in it is not enough; a conversion counts once its marker is
  // there.
  EXPECT_FALSE(movies_converted(dir / "build/extracted/assets"));
}

TEST(StartImportJob, RunsOneJobAtATime) {
  speak_french();
  test::TempDir dir;  // the finished conversion leaves its marker there
  const fs::path assets = dir / "build/extracted/assets";
  // The promise holds the first job inside its converter, so the second start is certain to meet a
  // running job. The future is shared because the lambda captures it by copy, which a plain future
  // does not allow.
  std::promise<void> release;
  auto released = release.get_future().share();
  auto first = start_import_job(std::nullopt, assets, [released](extract::Reporter&) -> core::Result<void> {
    released.wait();
    return {};
  });
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(import_job_running());
  // No job is started, so an empty converter will do.
  EXPECT_EQ(start_import_job(std::nullopt, assets, {}), nullptr);
  release.set_value();
  while (first->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(first->succeeded());
  while (import_job_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Two waits come before this: the state can stop running a little before the job's place is
  // free, and without the second wait the next start could still return null.
  EXPECT_TRUE(movies_converted(assets));
  // An exception that leaves the converter becomes the job's failure, with the text of what() at
  // its end.
  auto thrower = start_import_job(std::nullopt, assets,
                                  [](extract::Reporter&) -> core::Result<void> { throw std::runtime_error("boum"); });
  ASSERT_NE(thrower, nullptr);
  while (thrower->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(thrower->snapshot().failure(), "L'import s'est interrompu : boum");
}

}  // namespace
}  // namespace lumo::launcher
