// The field's drawing: one frame of a busy map with its top screen, the
// minimap's loading and index, and the posing of the sample's characters.
#include <deque>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "runtime/field/draw/field_draw.hpp"
#include "runtime/field/draw/minimap.hpp"
#include "runtime/field/session/field_scene.hpp"
#include "runtime/party/member.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/obg_writer.hpp"
#include "support/sample_assets.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace lumo;
using field::draw::MeshItem;

// 500 map parts, 40 treasures, 60 characters, 4 walkers, the top screen with
// a 256 × 192 minimap, four panels and its texts.
void BM_FieldDrawWithTopScreen(benchmark::State& state) {
  testing::FakeGpu gpu;
  gfx::Textures textures;
  const gfx::TexId white = textures.white(gpu);
  // Each MeshItem points at its mesh, so meshes must not move as more are added. A deque keeps its
  // elements in place on emplace_back, where a growing vector would leave the earlier pointers
  // dangling.
  std::deque<gfx::Mesh> meshes;
  const auto item = [&](bool blend = false) {
    gfx::Mesh& m = meshes.emplace_back();
    // Taken after the mesh is added, so handles count from 1 and no two meshes share one.
    m.handle = meshes.size();
    m.count = 36;
    return MeshItem{&m, white, blend};
  };
  field::draw::FieldDrawInput in;
  in.white = white;
  in.black = white;
  in.view.eye = {0, 20, 30};
  // Every seventh part is blended (0, 7 and so on to 497), which makes 72 of 500, mixed in among
  // the opaque ones. The index doubles as the node number tested below.
  for (std::int64_t i = 0; i < 500; ++i) in.parts.push_back({item(i % 7 == 0), i});
  // Hides nodes 49, 99 and so on to 499: ten parts, leaving 490 shown.
  in.node_hidden = [](std::int64_t node) { return node % 50 == 49; };
  for (int i = 0; i < 40; ++i) in.treasures.push_back({field::draw::TreasureKind::Chest, {item(), item(true)}});
  for (int i = 0; i < 60; ++i) in.npcs.push_back({item(), item()});
  const MeshItem shadow = item(true);
  // Holds the shadow item by reference, so that item has to outlive every draw_field call that
  // uses this input.
  in.shadows = [&](gfx::Frame& f, const gfx::Textures& t) {
    f.meshes.push_back({shadow.mesh, &t.get(shadow.tex), true});
  };
  for (int i = 0; i < 4; ++i) in.walkers.push_back({{0, 0, 0}, false, std::nullopt, {}});

  field::Minimap map;
  map.texture = white;
  map.size = {256, 192};
  map.markers = {white, white, white, white};
  // Only these four strings have a texture; the names Bo, Cy and Di and the place name Village
  // have no entry.
  const std::map<std::string, gfx::TexId, std::less<>> texts{
      {"Ana", white}, {"HP", white}, {"MP", white}, {"1", white}};
  field::topscreen::Input top;
  top.map = &map;
  top.w = 1280;
  top.h = 720;
  top.names = {"Ana", "Bo", "Cy", "Di"};
  // The fourth member has a name and a panel position but no values, so the frame covers that case
  // too.
  top.values = {field::topscreen::Values{10, 20, 5, 9}, field::topscreen::Values{1, 20, 1, 9},
                field::topscreen::Values{20, 20, 9, 9}, std::nullopt};
  top.panel_y = {120, 120, 150, 176};
  top.place_name = "Village";
  top.texts = &texts;
  top.white = white;
  top.black = white;
  top.people = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}};
  top.flag = [](std::int32_t) { return true; };
  // Assigned last, once top is filled in. Its map and texts are pointers to locals here, which
  // live until the loop is done.
  in.top_screen = top;

  gfx::Frame frame;
  gfx::Sprites sprites;
  for (auto _ : state) {
    // Without these two clears each frame would be added to the one before, and the lists would
    // grow with the iteration count.
    frame.meshes.clear();
    sprites.clear();
    field::draw::draw_field(in, frame, 1280, 720, textures, sprites);
    benchmark::DoNotOptimize(frame.meshes.data());
    benchmark::DoNotOptimize(sprites.data());
  }
}
BENCHMARK(BM_FieldDrawWithTopScreen)->Unit(benchmark::kMicrosecond);

// A 256 × 192 picture (768 distinct tiles) with its four markers, loaded
// as at a first arrival: a fresh texture cache every time.
void BM_MinimapLoad(benchmark::State& state) {
  test::TempDir dir;
  // 32 by 24 tiles of 8 by 8 pixels give the 256 by 192 picture.
  test::ObgWriter picture(32, 24);
  std::vector<std::uint16_t> map;
  for (std::uint16_t t = 0; t < 32 * 24; ++t) {
    std::array<std::uint8_t, 64> pixels{};
    // Each tile is a ramp over the 16 colours, started at its own number: tile 5 begins 5, 6, 7
    // and wraps from 15 to 0 at pixel 11.
    for (std::size_t p = 0; p < 64; ++p) pixels[p] = static_cast<std::uint8_t>((t + p) % 16);
    picture.tile(pixels);
    map.push_back(t);
  }
  // 0x0842 has a 2 in each of three five-bit fields, so the colours rise evenly. Colour 15 is
  // 0x7BDE, 30 in each field, and nothing carries into the next.
  for (std::size_t c = 0; c < 16; ++c) picture.colour(c, static_cast<std::uint16_t>(c * 0x0842));
  test::CfgBinWriter d;
  const auto name = d.string("big");
  // 1302 is the map number that the timed load asks for, and the string is the stem of big.obg
  // below; both have to agree for the picture to be found.
  d.entry(107, {test::raw_int(1302)}).entry(102, {test::raw_int(0), test::raw_str(name)});
  std::map<std::string, std::vector<std::uint8_t>> files{
      {fmt::format("{}/A.bmmp", field::minimap::FOLDER), d.build()},
      {fmt::format("{}/big.obg", field::minimap::FOLDER), picture.map(map).build()}};
  for (int i = 0; i < 4; ++i)
    files[fmt::format("{}/marker{}.obg", field::minimap::FOLDER, i)] = test::ObgWriter(1, 1).solid_tile(1).build();
  test::write_assets(dir / "assets", test::AssetMode::Folder, files);
  const Assets assets = Assets::create(dir / "assets").value();
  // Built once before the loop, so the timing leaves out the search through the descriptions.
  const auto index = field::minimap::index(assets);
  testing::FakeGpu gpu;
  gfx::Textures textures;
  for (auto _ : state) {
    // New in each iteration, so no picture kept from an earlier load can shorten this one.
    field::minimap::Pictures pictures;
    auto m = field::Minimap::load(gpu, assets, textures, pictures, index, 1302);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    // Drops the fake GPU's record of uploads between loads, off the clock, so that it does not
    // grow with the iterations.
    gpu.textures.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MinimapLoad)->Unit(benchmark::kMicrosecond);

// The index over 200 descriptions, each claiming five maps and sharing one.
void BM_MinimapIndex(benchmark::State& state) {
  test::TempDir dir;
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (std::uint32_t f = 0; f < 200; ++f) {
    test::CfgBinWriter w;
    std::vector<test::RawValue> claims;
    // Blocks of five, ten apart, never overlap: description 0 has 100 to 104, and 199 has 2090 to
    // 2094.
    for (std::uint32_t m = 0; m < 5; ++m) claims.push_back(test::raw_int(100 + f * 10 + m));
    // The third value repeats every 20 descriptions, so each of 5000 to 5019 occurs in ten of
    // them, while 6000 occurs in all 200. Both lie above the numbers claimed by entry 107.
    w.entry(107, claims)
        .entry(108, {test::raw_float(1), test::raw_float(2), test::raw_int(5000 + f % 20), test::raw_int(6000)});
    files[fmt::format("{}/D{:03}.bmmp", field::minimap::FOLDER, f)] = w.build();
  }
  test::write_assets(dir / "assets", test::AssetMode::Folder, files);
  const Assets assets = Assets::create(dir / "assets").value();
  for (auto _ : state) benchmark::DoNotOptimize(field::minimap::index(assets));
}
BENCHMARK(BM_MinimapIndex)->Unit(benchmark::kMillisecond);

// One frame of posing on the sample map: the hero, three companions
// following him and the map's two characters, uploaded through the GPU.
void BM_FieldPoseParty(benchmark::State& state) {
  test::TempDir dir;
  const auto opened = test::extract_sample(dir.path());
  if (!opened) return state.SkipWithError(opened.error().to_string().c_str());
  const Assets& assets = *opened;
  testing::FakeGpu gpu;
  gfx::Textures textures;
  testing::FakeFont font;
  const field::Appearance look = field::Appearance::initial();
  const std::string name = "Ana";
  // The scene is handed these locals, so they are declared before it and destroyed after it.
  auto scene = field::load_field_scene({gpu, assets, font, textures, true, look, name, nullptr});
  if (!scene) {
    state.SkipWithError("field");
    return;
  }
  // The first dereference opens the result, the second the pointer inside. A scene of another type
  // would make the cast throw std::bad_cast.
  auto& impl = dynamic_cast<field::FieldSceneImpl&>(**scene);
  for (const char* member : {"Lia", "Bo", "Cy"}) {
    party::Member m = party::Member::make(member, false, 1, look);
    m.look = look;
    // The companions go straight into the saved party, before the first pose, so that every timed
    // frame has the same cast.
    impl.field().saved().party.push_back(std::move(m));
  }
  field::FieldDrawing& drawing = impl.drawing();
  // One pose ahead of the loop keeps any work done only the first time out of the measured frames.
  drawing.pose(gpu, textures, assets, impl.field(), impl.explore(), 1.0F / 30.0F);
  for (auto _ : state) drawing.pose(gpu, textures, assets, impl.field(), impl.explore(), 1.0F / 30.0F);
}
BENCHMARK(BM_FieldPoseParty)->Unit(benchmark::kMicrosecond);

}  // namespace
