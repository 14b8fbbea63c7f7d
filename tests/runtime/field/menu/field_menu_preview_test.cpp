// The equipment screen's preview: the model is made again only when the
// member or what it wears changes, the figurine first and the field body
// when the figurine cannot be made, and it is posed every frame.
#include "runtime/field/menu/field_menu_preview.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "runtime/party/gear/equipment.hpp"
#include "support/fake_party_tables.hpp"

namespace lumo::field {
namespace {

constexpr std::uint32_t HAT = 15003;
constexpr std::uint32_t SWORD = 20050;

// Shared tally: the fixture owns it, while the loader and each model it makes hold references, so
// it has to exist for as long as either is used. last_time starts at -1.0, a time run() never
// passes, so an unposed model can't look like one posed at 0.
struct Counts {
  std::vector<std::pair<std::vector<std::uint32_t>, bool>> loads;  // (worn, figure) of each model made
  std::size_t poses = 0;
  double last_time = -1.0;
};

class CountedModel final : public PreviewModel {
 public:
  explicit CountedModel(Counts& c) : c_(c) {}
  void pose(double time, float) override {
    ++c_.poses;
    c_.last_time = time;
  }
  void draw(gfx::Frame&, const gfx::Textures&) const override {}

 private:
  Counts& c_;
};

class CountingLoader final : public PreviewLoader {
 public:
  CountingLoader(Counts& c, bool figures, bool bodies) : c_(c), figures_(figures), bodies_(bodies) {}
  core::Result<std::unique_ptr<PreviewModel>> load(const Appearance& look, bool figure) override {
    // The refusal comes before the recording, so loads lists only models really made; a failed
    // figurine attempt leaves no entry there and shows only in the error text.
    if (figure ? !figures_ : !bodies_) return std::unexpected(core::Error(figure ? "pas de figurine" : "pas de corps"));
    c_.loads.emplace_back(party::worn(look), figure);
    return std::make_unique<CountedModel>(c_);
  }

 private:
  Counts& c_;
  bool figures_;
  bool bodies_;
};

// GoogleTest builds a new fixture for each test, so counts start at zero, but model_ carries over
// from one run() to the next within a test.
class EquipPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_.add(HAT, 4).add(SWORD, 0);
    saved_.look = Appearance::initial();
    party::Member m;
    m.name = "Bran";
    m.look = Appearance::initial();
    m.look.worn.push_back(HAT);
    // Previews number the hero, saved_.look, as member 0, so Bran at party[0] is member 1.
    saved_.party.push_back(m);
  }
  // Frames with these previews; the lines of the error output.
  std::string run(CountingLoader& loader, const std::vector<Preview>& previews) {
    std::ostringstream err;
    // Frame i is posed at 0.5 * i seconds, and the clock starts again at 0 with each run().
    for (std::size_t i = 0; i < previews.size(); ++i)
      update_equip_model(model_, loader, tables_, saved_, previews[i], 0.5 * static_cast<double>(i), 1.0F, err);
    return err.str();
  }

  test::FakePartyTables tables_;
  Saved saved_;
  std::optional<EquipModel> model_;
  Counts counts_;
};

TEST_F(EquipPreviewTest, TheModelIsRebuiltOnlyWhenTheMemberOrItsGearChanges) {
  CountingLoader loader(counts_, true, true);
  const Preview hero = std::pair{std::size_t{0}, std::optional<std::uint32_t>{}};
  const Preview tried = std::pair{std::size_t{0}, std::optional<std::uint32_t>{SWORD}};
  const Preview bran = std::pair{std::size_t{1}, std::optional<std::uint32_t>{}};
  // Loads are due at frames 0, 2, 4 and 5. Going back to the hero without the sword loads again,
  // because only the current model is held.
  EXPECT_EQ(run(loader, {hero, hero, tried, tried, hero, bran, bran}), "");
  const auto hero_worn = party::worn(saved_.look);
  // The sword goes on a copy, so saved_.look still gives the hero's own gear for the expected list
  // below.
  Appearance with_sword = saved_.look;
  (void)party::equip(tables_, with_sword, SWORD);
  ASSERT_NE(party::worn(with_sword), hero_worn) << "the sword changes what the hero wears";
  const std::vector<std::pair<std::vector<std::uint32_t>, bool>> loads{
      {hero_worn, true}, {party::worn(with_sword), true}, {hero_worn, true}, {party::worn(saved_.party[0].look), true}};
  EXPECT_EQ(counts_.loads, loads) << "resting on one piece keeps the model";
  EXPECT_EQ(counts_.poses, 7U) << "posed every frame";
  // The seventh frame has index 6, and 6 * 0.5 = 3.0.
  EXPECT_DOUBLE_EQ(counts_.last_time, 3.0);
  ASSERT_TRUE(model_);
  EXPECT_EQ(model_->member, 1U);
  EXPECT_TRUE(model_->figure);
  // No preview: no model.
  run(loader, {std::nullopt});
  EXPECT_FALSE(model_);
}

TEST_F(EquipPreviewTest, WithoutAFigurineTheFieldBodyStandsInAndWithoutEitherNothing) {
  const Preview hero = std::pair{std::size_t{0}, std::optional<std::uint32_t>{}};
  CountingLoader bodies(counts_, false, true);
  EXPECT_EQ(run(bodies, {hero}), "aperçu de l'équipement : figurine : pas de figurine ; corps du terrain\n");
  ASSERT_TRUE(model_);
  EXPECT_FALSE(model_->figure);
  // Emptied so that the next run has to load: the same hero in the same gear would otherwise be no
  // reason to make a model.
  model_.reset();
  CountingLoader none(counts_, false, false);
  EXPECT_EQ(run(none, {hero}),
            "aperçu de l'équipement : figurine : pas de figurine ; corps du terrain\n"
            "aperçu de l'équipement : pas de corps\n");
  EXPECT_FALSE(model_);
}

}  // namespace
}  // namespace lumo::field
