/*
 * Draws the launcher's window with Dear ImGui: a header with the tabs, the page of the selected
 * tab, and a footer with the update strip. Nothing is kept between two drawings but what ImGui
 * stores by widget ID, so each call to `draw_launcher` reads the model afresh and turns clicks
 * into calls on it. `add_launcher_fonts` has to run first, and its result goes to each drawing.
 * That result also holds the bytes of the translation pack's font, which the atlas points to
 * without owning, so it must stay alive while the atlas can still be built from them. Style
 * colours, style variables, IDs and fonts are stacks: a path that pushes must pop the same number
 * before it leaves its function.
 */
#include "platform/launcher_view.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_stdlib.h>

#include "config/language.hpp"
#include "config/language_mod.hpp"
#include "config/tr.hpp"
#include "core/file.hpp"
#include "runtime/input/key_labels.hpp"
#include "runtime/launcher/import_page.hpp"
#include "runtime/launcher/settings_tab.hpp"
#include "runtime/launcher/update_check.hpp"

namespace lumo::platform {
namespace {

using launcher::Tone;

// An opaque colour in the packed form that draw lists take; `rgbv` gives the same colour as four
// floats, the form of text and style colours.
constexpr ImU32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }
ImVec4 rgbv(int r, int g, int b) { return ImGui::ColorConvertU32ToFloat4(rgb(r, g, b)); }

// These are computed while the program starts, before an ImGui context exists. That works because
// the conversion is plain arithmetic and reads no context.
const ImVec4 ACCENT = rgbv(232, 182, 76);
const ImVec4 MUTED = rgbv(150, 162, 194);
const ImVec4 LIGHT = rgbv(231, 235, 247);
const ImVec4 ERROR_TEXT = rgbv(228, 106, 106);
const ImVec4 SUCCESS = rgbv(108, 203, 139);
constexpr ImU32 CARD = rgb(20, 28, 50);
constexpr ImU32 PAGE = rgb(12, 17, 32);
constexpr ImU32 INACTIVE = rgb(48, 62, 100);
constexpr ImU32 HIGHLIGHT = rgb(248, 208, 120);
// The window's panels, one space for the arrows: they go from the tabs to the
// page's buttons and fields as if nothing stood between.
constexpr ImGuiWindowFlags NAV_ONE_WINDOW = ImGuiWindowFlags_NavFlattened;

// Pending leaves the switch by `break` and gets the colour of borders and idle lines. There is no
// `default`, so a compiler that checks enum switches can point out a tone added later.
ImU32 tone_colour(Tone tone) {
  switch (tone) {
    case Tone::Accent: return ImGui::ColorConvertFloat4ToU32(ACCENT);
    case Tone::Done: return ImGui::ColorConvertFloat4ToU32(SUCCESS);
    case Tone::Failed: return ImGui::ColorConvertFloat4ToU32(ERROR_TEXT);
    case Tone::Pending: break;
  }
  return INACTIVE;
}

const char* tr_c(std::string_view key) {
  // tr gives the key itself or a text that lives until the program ends; both
  // are NUL-terminated here (the keys are literals).
  return config::tr(key).data();
}

// Holds a font for the length of a block. A null font pushes nothing and leaves the current one in
// place, whereas ImGui's own `PushFont` would take null as the default font. Callers can therefore
// pass members of `LauncherFonts` that were never loaded.
class FontScope {
 public:
  explicit FontScope(ImFont* font) : pushed_(font != nullptr) {
    if (pushed_) ImGui::PushFont(font);
  }
  ~FontScope() {
    if (pushed_) ImGui::PopFont();
  }
  // A copy would pop the same font a second time.
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  bool pushed_;
};

bool primary_button(const LauncherFonts& fonts, const char* text) {
  const FontScope font(fonts.button);
  ImGui::PushStyleColor(ImGuiCol_Button, ACCENT);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::ColorConvertU32ToFloat4(HIGHLIGHT));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ACCENT);
  ImGui::PushStyleColor(ImGuiCol_Text, rgbv(30, 22, 6));
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(HIGHLIGHT));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  // Measured after the button font is pushed, since `CalcTextSize` uses the current font. A text
  // 150 wide gives 182, so the button keeps its minimum of 220; a text 240 wide gives 272.
  // `idle_card` repeats this sum to centre the button, so the two must change together.
  const ImVec2 text_size = ImGui::CalcTextSize(text);
  const bool clicked = ImGui::Button(text, ImVec2(std::max(220.0f, text_size.x + 32.0f), 52.0f));
  // Two variables and five colours were pushed above; a change there needs the same change in
  // these counts.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(5);
  return clicked;
}

bool secondary_button(const LauncherFonts& fonts, const char* text) {
  const FontScope font(fonts.label);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10.0f);
  // A width of 0 fits the button to its text; the height is that of `primary_button`, so that both
  // can stand on one line.
  const bool clicked = ImGui::Button(text, ImVec2(0.0f, 52.0f));
  ImGui::PopStyleVar();
  return clicked;
}

// A turning arc, `size` high, in the line.
void spinner(float size, ImU32 colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The 2 taken off leave room for the outer half of the stroke: at size 26 the stroke is 3.25
  // thick and reaches about 1.6 past the radius.
  const float radius = size / 2 - 2;
  const ImVec2 centre(at.x + size / 2, at.y + size / 2);
  // Six radians a second, so a turn takes a little over a second. The angle comes from ImGui's
  // clock alone, so several spinners turn together and none needs a state of its own.
  const auto start = static_cast<float>(ImGui::GetTime() * 6.0);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PathArcTo(centre, radius, start, start + 4.5f, 24);
  draw->PathStroke(colour, 0, std::max(2.0f, size / 8));
  // Draw-list shapes take no place in the layout. This reserves the square, so that `SameLine` and
  // the next widget start after the arc.
  ImGui::Dummy(ImVec2(size, size));
}

// The default size of a spinner: the height of a line of text.
float line_size() { return ImGui::GetTextLineHeight(); }

// Shows either the button or, while a choice is pending, a spinner with a note. With the button
// gone, this spot cannot ask for a second file dialog before the first has ended.
void pick_button(launcher::Launcher& model, const LauncherFonts& fonts) {
  if (model.pick_pending()) {
    spinner(line_size(), ImGui::ColorConvertFloat4ToU32(ACCENT));
    ImGui::SameLine();
    ImGui::TextColored(MUTED, "%s", tr_c("Choix du fichier en cours…"));
    return;
  }
  if (primary_button(fonts, tr_c("Choisir la ROM…"))) model.request_pick();
}

// Draws the import's steps as circles joined by lines, straight into the draw list. The width is
// cut into five equal columns with a circle in the middle of each, so the layout counts on
// `launcher::step_bar` giving five entries.
void step_bar(const launcher::Launcher& model, const LauncherFonts& fonts) {
  const auto bar = launcher::step_bar(model.rom().has_value(), model.import_snapshot());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  const float w = width / 5.0f;
  const float y = origin.y + 18.0f;
  for (std::size_t i = 1; i < bar.size(); ++i) {
    const float fi = static_cast<float>(i);
    draw->AddLine(ImVec2(origin.x + (fi - 0.5f) * w + 16.0f, y), ImVec2(origin.x + (fi + 0.5f) * w - 16.0f, y),
                  tone_colour(launcher::connector_tone(bar, i)), 2.0f);
  }
  for (std::size_t i = 0; i < bar.size(); ++i) {
    const auto& e = bar[i];
    const ImVec2 centre(origin.x + (static_cast<float>(i) + 0.5f) * w, y);
    const bool grey = e.tone == Tone::Pending;
    const ImU32 colour = tone_colour(e.tone);
    // A pending step is filled with the card's own colour and looks hollow; the others are filled
    // with their tone and carry a dark mark.
    draw->AddCircleFilled(centre, 14.0f, grey ? CARD : colour);
    draw->AddCircle(centre, 14.0f, e.emphasised ? HIGHLIGHT : colour, 0, e.emphasised ? 3.0f : 1.5f);
    // The cross and the tick need U+2716 and U+2714, which `add_launcher_fonts` asks for in its
    // ranges. Other steps show their number counted from 1.
    const std::string mark = e.tone == Tone::Failed ? "\u2716"
                             : e.tone == Tone::Done ? "\u2714"
                                                    : std::to_string(i + 1);
    // The text is measured and drawn with this font directly, not through the font stack, so a
    // missing small font needs a real one in its place.
    ImFont* small = fonts.small != nullptr ? fonts.small : ImGui::GetFont();
    const ImVec2 mark_size = small->CalcTextSizeA(14.0f, 1e9f, 0.0f, mark.c_str());
    draw->AddText(small, 14.0f, ImVec2(centre.x - mark_size.x / 2, centre.y - mark_size.y / 2),
                  grey ? ImGui::ColorConvertFloat4ToU32(MUTED) : PAGE, mark.c_str());
    const char* label = tr_c(e.label);
    const ImVec2 label_size = small->CalcTextSizeA(13.0f, 1e9f, 0.0f, label);
    draw->AddText(small, 13.0f, ImVec2(centre.x - label_size.x / 2, y + 26.0f - label_size.y / 2),
                  ImGui::ColorConvertFloat4ToU32(grey ? MUTED : LIGHT), label);
  }
  // Gives the layout the room that was drawn on: the circles start 4 below the origin, and the
  // labels are centred 44 below it.
  ImGui::Dummy(ImVec2(width, 64.0f));
}

// The line where the image's path can be typed, with the same checks as a
// drop: Enter or the button imports it.
void typed_path_row(launcher::Launcher& model, const LauncherFonts& fonts) {
  ImGui::TextColored(MUTED, "%s", tr_c("ou tapez le chemin de la ROM :"));
  const char* button = tr_c("Importer");
  const FontScope font(fonts.label);
  // The button's width is worked out before it is drawn, its text plus the padding on both sides,
  // so that the field can take the rest of the line. The field keeps at least 120, even when the
  // button then passes the edge.
  const float button_width = ImGui::CalcTextSize(button).x + 2 * ImGui::GetStyle().FramePadding.x;
  ImGui::SetNextItemWidth(
      std::max(120.0f, ImGui::GetContentRegionAvail().x - button_width - ImGui::GetStyle().ItemSpacing.x));
  // The focus goes to the next widget submitted, so this has to stay directly before the field.
  if (model.take_typed_focus()) ImGui::SetKeyboardFocusHere();
  // The model's string is edited in place as the player types. With this flag the call returns
  // true on Enter, not at each change.
  bool go = ImGui::InputText("##chemin", &model.typed_path(), ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  // The button stands on the left of `||` so that it is drawn even when Enter was just pressed.
  // The other way round, it would vanish for that one drawing.
  go = ImGui::Button(button) || go;
  if (go) model.import_typed();
}

// The card shown before an import: the explanation, the table of what is expected, and the ways to
// give the file. A compact window gets the button and the path line at the top and goes without
// the drop area; otherwise they come after the table. Each branch draws the path line once, so its
// widget ID stays unique.
void idle_card(launcher::Launcher& model, const LauncherFonts& fonts) {
  if (model.compact()) {
    // A short window: the ways to give the image first, where they are seen
    // without scrolling.
    ImGui::Dummy(ImVec2(0, 4));
    pick_button(model, fonts);
    ImGui::Dummy(ImVec2(0, 6));
    typed_path_row(model, fonts);
    ImGui::Dummy(ImVec2(0, 6));
  }
  {
    const FontScope font(fonts.lead != nullptr ? fonts.lead : fonts.heading);
    ImGui::TextUnformatted(tr_c("Importer votre ROM"));
  }
  ImGui::TextWrapped("%s", tr_c("Le portage ne contient aucune donnée du jeu : fournissez la ROM européenne de Lumora, "
                                "copiée depuis votre propre cartouche. Ses graphismes, textes, musiques et "
                                "cinématiques sont extraits sur cet appareil, une fois pour toutes."));
  ImGui::Dummy(ImVec2(0, 6));
  // Two columns 16 apart, rows 4 apart.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 2));
  // `EndTable` may be called only when `BeginTable` returned true, while the padding pushed before
  // it is popped in both cases. The padding counts on each side of a cell: 8 and 8 make the 16
  // between columns, 2 and 2 the 4 between rows.
  if (ImGui::BeginTable("attendu", 2, ImGuiTableFlags_SizingFixedFit)) {
    const auto row = [](const char* label, const char* value, bool accent) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextColored(MUTED, "%s", label);
      ImGui::TableNextColumn();
      if (accent) {
        ImGui::TextColored(ACCENT, "%s", value);
      } else {
        ImGui::TextUnformatted(value);
      }
    };
    row(tr_c("Version"), tr_c("Europe (anglais, français, allemand, espagnol, italien)"), false);
    row(tr_c("Code"), "YKRP", true);
    row(tr_c("Fichier"), tr_c(".nds, environ 256 Mio"), false);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  if (!model.compact()) {
    ImGui::Dummy(ImVec2(0, 12));
    // While files are dragged over the window: an accent border and a lit fill.
    const bool hovering = model.hovering();
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, hovering ? 2.0f : 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24, 24));
    ImGui::PushStyleColor(ImGuiCol_Border, hovering ? ACCENT : ImGui::ColorConvertU32ToFloat4(INACTIVE));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, hovering ? rgbv(30, 40, 68) : ImVec4(0, 0, 0, 0));
    // `EndChild` is due whatever `BeginChild` returns, unlike with tables, so its result is not
    // tested here or in the other pages.
    ImGui::BeginChild("depot", ImVec2(0, 150), true, ImGuiWindowFlags_AlwaysUseWindowPadding | NAV_ONE_WINDOW);
    const float column = ImGui::GetContentRegionAvail().x;
    // Moves the cursor right by half of the free space: 200 for something 200 wide in a column of
    // 600. Content wider than the column starts at the left edge instead of moving out of it.
    const auto centred = [&](float width) {
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (column - width) / 2));
    };
    // The invitation to drop a file appears on desktop platforms only; elsewhere the area holds
    // just the button.
    if (model.context().platform != nullptr && model.context().platform->is_desktop()) {
      const char* line = tr_c(hovering ? "Relâchez pour importer" : "Déposez la ROM sur cette fenêtre, ou");
      centred(ImGui::CalcTextSize(line).x);
      ImGui::TextColored(MUTED, "%s", line);
      ImGui::Dummy(ImVec2(0, 4));
    }
    {
      // The font must be that of `primary_button` for this width to match the button's. The scope
      // ends before `pick_button`, which pushes the font itself. While a choice is pending, the
      // spinner starts at this same offset.
      const FontScope font(fonts.button);
      centred(std::max(220.0f, ImGui::CalcTextSize(tr_c("Choisir la ROM…")).x + 32.0f));
    }
    pick_button(model, fonts);
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
  }
  if (!model.compact()) {
    ImGui::Dummy(ImVec2(0, 6));
    typed_path_row(model, fonts);
  }
  if (model.extracted()) {
    ImGui::Dummy(ImVec2(0, 10));
    ImGui::TextColored(MUTED, "%s",
                       tr_c("Les assets sont déjà extraits : réimporter remplace les fichiers existants."));
    ImGui::SameLine();
    if (secondary_button(fonts, tr_c("Retour au jeu"))) model.ask_play();
  }
}

// The card of an import at work: the current step as a heading, the last log line, then one line
// per step with its bar and status. It only reads the snapshot, so there is nothing here for the
// player to click.
void running_card(const launcher::ImportSnapshot& s, const LauncherFonts& fonts) {
  const auto rows = launcher::step_rows(s);
  spinner(26.0f, ImGui::ColorConvertFloat4ToU32(ACCENT));
  ImGui::SameLine();
  {
    const FontScope font(fonts.heading);
    // `NO_STEP` marks a job that has not entered a step yet and is no valid index; the first
    // step's name stands in until then.
    ImGui::TextUnformatted(tr_c(rows[s.step == launcher::NO_STEP ? 0 : s.step].label));
  }
  // Texts go through "%s" here and elsewhere, so that a percent sign inside them is not taken for
  // a format.
  if (!s.log.empty()) ImGui::TextColored(MUTED, "%s", s.log.back().c_str());
  ImGui::Dummy(ImVec2(0, 6));
  // Of the line, 210 go to the step's name and 100 to the status after the bar. A width of 900
  // leaves a bar of 590, and a narrow window still gets 80.
  const float bar_width = std::max(80.0f, ImGui::GetContentRegionAvail().x - 100.0f - 210.0f);
  for (const auto& row : rows) {
    {
      const FontScope font(fonts.strong);
      ImGui::TextUnformatted(tr_c(row.label));
    }
    // An offset from the left of the window, not from the name, so the bars line up whatever the
    // length of the names.
    ImGui::SameLine(210.0f);
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImGui::ColorConvertU32ToFloat4(tone_colour(row.tone)));
    // The empty text keeps ImGui from writing its own percentage on the bar, as a null one would.
    ImGui::ProgressBar(row.progress, ImVec2(bar_width, 14.0f), "");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    // A pending status takes the muted text colour, because the tone's own colour is the one used
    // for borders and idle lines.
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(row.tone == Tone::Pending ? ImGui::ColorConvertFloat4ToU32(MUTED)
                                                                                : tone_colour(row.tone)),
                       "%s", tr_c(row.status));
  }
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::TextColored(MUTED, "%s",
                     tr_c("L'extraction prend de quelques secondes à une minute selon le disque ; la "
                          "conversion des cinématiques, un peu plus."));
}

// The card of a finished import. Success returns early with the button to play; the rest of the
// function is the failure, with its reason and the ways to try another file.
void outcome_card(launcher::Launcher& model, const launcher::ImportSnapshot& s, const LauncherFonts& fonts) {
  if (s.succeeded()) {
    {
      const FontScope font(fonts.title);
      ImGui::TextColored(SUCCESS, "%s", tr_c("Prêt à jouer"));
    }
    if (!s.log.empty()) ImGui::TextColored(MUTED, "%s", s.log.back().c_str());
    ImGui::TextWrapped("%s", tr_c("Les assets du jeu sont extraits et les cinématiques converties. Bonne aventure !"));
    ImGui::Dummy(ImVec2(0, 8));
    if (primary_button(fonts, tr_c("Jouer"))) model.ask_play();
    return;
  }
  {
    const FontScope font(fonts.heading);
    ImGui::TextColored(ERROR_TEXT, "%s", tr_c("L'import n'a pas abouti"));
  }
  const std::string failure(s.failure());
  ImGui::TextWrapped("%s", failure.c_str());
  ImGui::Dummy(ImVec2(0, 8));
  if (primary_button(fonts, tr_c("Choisir un autre fichier…"))) model.request_pick();
  // A failed import can still leave a playable game: once the assets are extracted, the player may
  // start without the cinematics.
  if (model.extracted()) {
    ImGui::SameLine();
    if (secondary_button(fonts, tr_c("Jouer sans les cinématiques"))) model.ask_play();
  }
  ImGui::Dummy(ImVec2(0, 6));
  typed_path_row(model, fonts);
}

void import_log(const launcher::ImportSnapshot& s) {
  if (s.log.empty()) return;
  ImGui::Dummy(ImVec2(0, 8));
  // ImGui makes the header's ID from the part after "###" alone. The line count and the language
  // can change in the title without closing the section.
  const std::string title =
      config::format_named(config::tr("Journal de l'import ({lines} lignes)"), {{"lines", s.log.size()}}) +
      "###journal";
  // Open by default after a failure, closed otherwise: set when the job's
  // outcome changes, and left to the player in between.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // The last outcome seen is kept in the window's storage under this ID. The default of -1 differs
  // from both 0 and 1, so the first drawing sets the state. A running job stores 0 and closes the
  // log; when it fails, 1 differs from 0 and the log opens. If the player then closes it, 1 equals
  // 1 and it stays closed.
  const ImGuiID outcome = ImGui::GetID("journal-echec");
  const int failed = s.failed() ? 1 : 0;
  if (storage->GetInt(outcome, -1) != failed) {
    ImGui::SetNextItemOpen(failed == 1, ImGuiCond_Always);
    storage->SetInt(outcome, failed);
  }
  // Leaves before the pushes below, so a closed log has nothing to pop.
  if (!ImGui::CollapsingHeader(title.c_str())) return;
  // A frame of the text fields' colour, 10 inside, as high as its lines up to 220.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
  const float lines = static_cast<float>(s.log.size()) * ImGui::GetTextLineHeightWithSpacing() + 20.0f;
  // ImGui ignores the window padding in a child without a border unless this flag is set.
  ImGui::BeginChild("lignes", ImVec2(0, std::min(lines, 220.0f)), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGuiListClipper clipper;  // thousands of lines: only the visible ones are laid out
  clipper.Begin(static_cast<int>(s.log.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      ImGui::TextColored(MUTED, "%s", s.log[static_cast<std::size_t>(i)].c_str());
    }
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

void import_page(launcher::Launcher& model, const LauncherFonts& fonts) {
  ImGui::Dummy(ImVec2(0, 4));
  step_bar(model, fonts);
  ImGui::Dummy(ImVec2(0, 12));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(CARD));
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(INACTIVE));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 14.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
  ImGui::BeginChild("carte", ImVec2(0, 0), true, ImGuiWindowFlags_AlwaysUseWindowPadding | NAV_ONE_WINDOW);
  // The cards other than Idle dereference the snapshot, so `import_card` has to answer Idle when
  // there is none. The log below is drawn for whichever card is shown, as long as a snapshot
  // exists.
  const auto& snapshot = model.import_snapshot();
  switch (launcher::import_card(snapshot)) {
    case launcher::ImportCard::Idle: idle_card(model, fonts); break;
    case launcher::ImportCard::Running: running_card(*snapshot, fonts); break;
    case launcher::ImportCard::Succeeded:
    case launcher::ImportCard::Failed: outcome_card(model, *snapshot, fonts); break;
  }
  if (snapshot) import_log(*snapshot);
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
}

// The modifier keys as ImGui sees them during this drawing. `binding_editor` hands them over when
// a capture starts, so the model knows which ones were already held at that moment.
launcher::Modifiers modifiers_now() {
  const ImGuiIO& io = ImGui::GetIO();
  return {.alt = io.KeyAlt, .ctrl = io.KeyCtrl, .shift = io.KeyShift, .super = io.KeySuper};
}

// Draws one cell of the key table: a button per bound key or pad button, which removes it when
// clicked, then either "+" or the prompt of a capture under way. `row` indexes `DEFAULT_BINDINGS`
// and is not checked here; `keys_page` keeps it in range.
void binding_editor(launcher::Launcher& model, launcher::Device device, std::size_t row) {
  const auto& binding = config::DEFAULT_BINDINGS[row];
  const bool keyboard = device == launcher::Device::Keyboard;
  // A copy: a click below may change the list.
  const auto bound =
      keyboard ? model.controls().keys_for(binding.action) : model.controls().buttons_for(binding.action);
  const std::vector<std::string> names(bound.begin(), bound.end());
  // Both cells of a row are drawn under the same row ID. Without this second ID, their "+" buttons
  // would be one widget to ImGui.
  ImGui::PushID(keyboard ? "clavier" : "manette");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index keeps two bindings apart even when their labels read the same.
    ImGui::PushID(static_cast<int>(i));
    const std::string label =
        keyboard ? input::key_label(names[i], model.azerty()) : std::string(input::button_label(names[i]));
    // Pad buttons can be removed without a condition. A key is asked about first, so that an
    // action is not left without its last one; when the answer is no, the button is drawn
    // disabled, without the cross.
    if (!keyboard || launcher::can_unbind(model.controls(), binding.action, names[i])) {
      if (ImGui::Button(fmt::format("{}  ×", label).c_str())) {
        model.remove_binding(device, row, names[i]);
      }
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr_c("Retirer"));
    } else {
      ImGui::BeginDisabled();
      ImGui::Button(label.c_str());
      ImGui::EndDisabled();
      // A disabled item does not count as hovered by default. The flag lets the tooltip explain
      // why the key cannot go.
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("%s", tr_c("Dernière touche de cette action : ajoutez-en une autre avant de la retirer."));
      }
    }
    ImGui::SameLine();
    ImGui::PopID();
  }
  // The comparison takes in both device and row, so the prompt replaces "+" in the one cell that
  // started the capture and the other cells keep theirs.
  if (model.capture() == launcher::Capture{device, row}) {
    ImGui::TextColored(ACCENT, "%s", tr_c(keyboard ? "Appuyez sur une touche…" : "Appuyez sur un bouton…"));
    ImGui::SameLine();
    if (ImGui::Button(tr_c("Annuler"))) model.cancel_capture();
  } else {
    if (ImGui::Button("+")) model.start_capture({device, row}, modifiers_now());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr_c("Ajouter"));
  }
  ImGui::PopID();
}

void keys_page(launcher::Launcher& model, const LauncherFonts& fonts) {
  // The checkbox needs a variable to write to; the model is told through its setter, and only when
  // the box was clicked.
  bool azerty = model.azerty();
  if (ImGui::Checkbox(tr_c("Clavier AZERTY"), &azerty)) model.set_azerty(azerty);
  ImGui::SameLine();
  ImGui::TextColored(MUTED, "%s", tr_c("Les touches sont repérées par leur position sur le clavier."));
  const auto& pads = model.gamepads();
  // An unknown count and a count of zero get the same message.
  if (!pads || *pads == 0) {
    ImGui::TextUnformatted(tr_c("Aucune manette branchée."));
  } else {
    const std::string line = config::format_named(config::tr("Manettes branchées : {pads}."), {{"pads", *pads}});
    ImGui::TextUnformatted(line.c_str());
  }
  ImGui::BeginChild("touches", ImVec2(0, 0), false, NAV_ONE_WINDOW);
  // The two binding columns share what is left after 190 for the action and 24 of slack: 980 gives
  // 383 each. Below 534 they stay at 160.
  const float column = std::max((ImGui::GetContentRegionAvail().x - 190.0f - 24.0f) / 2.0f, 160.0f);
  // Used by the header table and by the rows' table, which are separate tables and line up only
  // because their column widths are the same.
  const auto columns = [column] {
    ImGui::TableSetupColumn("action", ImGuiTableColumnFlags_WidthFixed, 190.0f);
    ImGui::TableSetupColumn("clavier", ImGuiTableColumnFlags_WidthFixed, column);
    ImGui::TableSetupColumn("manette", ImGuiTableColumnFlags_WidthFixed, column);
  };
  // The header over its own line, then the rows: 6 and 4 inside each, the
  // first row and every second one after it on the theme's faint fill.
  if (ImGui::BeginTable("entete", 3)) {
    columns();
    ImGui::TableNextRow();
    const FontScope font(fonts.strong);
    for (const char* head : {"Action", "Clavier", "Manette"}) {
      ImGui::TableNextColumn();
      ImGui::TextColored(ACCENT, "%s", tr_c(head));
    }
    ImGui::EndTable();
  }
  ImGui::Separator();
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  // With `RowBg`, ImGui fills rows 0, 2, 4 with `TableRowBg` and rows 1, 3, 5 with the alternate
  // colour. The alternate colour is read here before the next line hides it. Both must stay pushed
  // until the rows are drawn.
  ImGui::PushStyleColor(ImGuiCol_TableRowBg, ImGui::GetStyleColorVec4(ImGuiCol_TableRowBgAlt));
  ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, ImVec4(0, 0, 0, 0));
  const bool table = ImGui::BeginTable("actions", 3, ImGuiTableFlags_RowBg);
  // Popped before the test, so that the stack is level whether or not the table opened.
  ImGui::PopStyleVar();
  if (table) {
    columns();
    for (std::size_t row = 0; row < config::DEFAULT_BINDINGS.size(); ++row) {
      // Keeps the editors of one row apart from those of the others, which use the same IDs
      // inside.
      ImGui::PushID(static_cast<int>(row));
      ImGui::TableNextRow(ImGuiTableRowFlags_None, 30.0f);
      ImGui::TableNextColumn();
      // Lowers the text to the height of the text in the buttons beside it, as plain text has no
      // frame padding of its own.
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(tr_c(config::DEFAULT_BINDINGS[row].label));
      ImGui::TableNextColumn();
      binding_editor(model, launcher::Device::Keyboard, row);
      ImGui::TableNextColumn();
      binding_editor(model, launcher::Device::Gamepad, row);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleColor(2);
  ImGui::Dummy(ImVec2(0, 8));
  if (secondary_button(fonts, tr_c("Rétablir les touches par défaut"))) model.reset_bindings();
  ImGui::EndChild();
}

// Later leaves the switch and takes the blue at the end, apart from the green, orange and red of
// the states that the switch returns.
ImVec4 state_colour(launcher::ItemState state) {
  switch (state) {
    case launcher::ItemState::Done: return SUCCESS;
    case launcher::ItemState::Partial: return rgbv(232, 163, 61);
    case launcher::ItemState::Missing: return ERROR_TEXT;
    case launcher::ItemState::Later: break;
  }
  return rgbv(95, 168, 232);
}

// Shows the port's progress: a box with the overall share, then one folding section per domain
// with its items. Without readable progress data a single line is shown, and the function leaves
// before anything is pushed.
void roadmap_page(const launcher::Launcher& model, const LauncherFonts& fonts) {
  const auto& progress = model.roadmap();
  if (!progress) {
    ImGui::TextUnformatted(tr_c("config/progress.json illisible."));
    return;
  }
  const float overall = launcher::overall_progress(*progress);
  const ImVec4 gold = rgbv(232, 182, 76);
  const std::string percent =
      config::format_named(config::tr("{percent} %"), {{"percent", launcher::percent_text(overall)}});
  const char* line = tr_c("Avancement global du portage : ce qui est réellement en place dans le moteur.");
  const std::string note = config::format_named(
      config::tr("Un élément fait compte pour 1, partiel pour ½ ; ceux prévus pour la v2 (multijoueur) ne comptent "
                 "pas. Mis à jour le {date}."),
      {{"date", progress->updated}});
  // The box as high as what it holds, 20 inside on every side: the
  // percentage beside the two wrapped lines, then the bar.
  ImFont* big = fonts.huge != nullptr ? fonts.huge : fonts.title != nullptr ? fonts.title : ImGui::GetFont();
  // The box is measured with these two fonts and drawn with the same two, so neither may be null
  // and both must be settled before the sums below.
  ImFont* small = fonts.small != nullptr ? fonts.small : ImGui::GetFont();
  const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
  const ImVec2 big_size = big->CalcTextSizeA(big->FontSize, FLT_MAX, 0.0f, percent.c_str());
  // What is left for the wrapped text after the padding on both sides, the percentage and the gap
  // beside it. With 980 available, a percentage 90 wide and a gap of 8, that is 842. The minimum
  // of 1 keeps the width positive in a tiny window, since zero or less would switch wrapping off.
  const float wrap = std::max(1.0f, ImGui::GetContentRegionAvail().x - 40.0f - big_size.x - spacing.x);
  const float lines = ImGui::CalcTextSize(line, nullptr, false, wrap).y + spacing.y +
                      small->CalcTextSizeA(small->FontSize, FLT_MAX, wrap, note.c_str()).y;
  // Padding, the taller of the percentage and the texts, a gap, the bar of 10, padding. With 40
  // against 50 and a gap of 4 this makes 20 + 50 + 4 + 10 + 20 = 104. A change in what the box
  // holds has to be carried over here.
  const float box = 20.0f + std::max(big_size.y, lines) + spacing.y + 10.0f + 20.0f;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(CARD));
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(INACTIVE));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 14.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
  // The height is computed to fit, so a small rounding difference must not bring up a scrollbar,
  // which would also narrow the text.
  ImGui::BeginChild("resume", ImVec2(0, box), true,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
  {
    const FontScope font(big);
    ImGui::TextColored(gold, "%s", percent.c_str());
  }
  ImGui::SameLine();
  // The group keeps both texts to the right of the percentage; without it the second one would
  // start again at the left edge, under the number.
  ImGui::BeginGroup();
  ImGui::TextWrapped("%s", line);
  {
    const FontScope font(small);
    // `TextWrapped` takes no colour and `TextColored` does not wrap, so the muted colour is pushed
    // around the call.
    ImGui::PushStyleColor(ImGuiCol_Text, MUTED);
    ImGui::TextWrapped("%s", note.c_str());
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, gold);
  ImGui::ProgressBar(overall, ImVec2(-1.0f, 10.0f), "");
  ImGui::PopStyleColor();
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  ImGui::Dummy(ImVec2(0, 8));

  ImGui::BeginChild("domaines", ImVec2(0, 0), false, NAV_ONE_WINDOW);
  // Each section is identified by its domain's name, so the names must differ: two equal ones
  // would share one open state.
  for (const auto& domain : progress->domains) {
    const auto share = launcher::domain_share(domain);
    // The French name is the section's identity, so its open state survives
    // a language change and a new share: the shown header is only its label.
    ImGui::PushID(domain.name.c_str());
    const std::string header =
        launcher::domain_header(share.value(), launcher::roadmap_label(domain.name)) + ROADMAP_SECTION_ID;
    // The result outlives the font's scope, so the bold face covers the header alone and not the
    // items below it.
    bool open = false;
    {
      const FontScope font(fonts.strong);
      open = ImGui::CollapsingHeader(header.c_str());
    }
    if (open) {
      const std::string bar = config::format_named(config::tr("{done} faits sur {counted}"),
                                                   {{"done", share.done}, {"counted", share.counted}});
      ImGui::PushStyleColor(ImGuiCol_PlotHistogram, SUCCESS);
      ImGui::ProgressBar(share.value(), ImVec2(-1.0f, 0.0f), bar.c_str());
      ImGui::PopStyleColor();
      for (const auto& item : domain.items) {
        const std::string tag = launcher::state_tag(config::tr(launcher::state_word(item.state())));
        {
          const FontScope font(fonts.mono);
          ImGui::TextColored(state_colour(item.state()), "%s", tag.c_str());
        }
        ImGui::SameLine();
        // An owned string gives `%s`-style calls the terminating NUL that a view does not promise.
        const std::string name(launcher::roadmap_label(item.name));
        ImGui::TextUnformatted(name.c_str());
        if (item.note) {
          ImGui::SameLine();
          const std::string text(launcher::roadmap_label(*item.note));
          ImGui::PushStyleColor(ImGuiCol_Text, MUTED);
          ImGui::TextWrapped("%s", text.c_str());
          ImGui::PopStyleColor();
        }
      }
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

const ImVec4 GOLD = rgbv(232, 182, 76);

// The update part of the settings page: the installed version, the switch for the check at
// start-up, and a button to check now with the last result beside it.
void updates_section(launcher::Launcher& model) {
  ImGui::TextColored(GOLD, "%s", tr_c("Mises à jour"));
  const std::string version =
      config::format_named(config::tr("Version installée : {version} · build {build}"),
                           {{"version", launcher::build_version()}, {"build", launcher::OWN_BUILD}});
  ImGui::TextColored(MUTED, "%s", version.c_str());
  auto& settings = model.settings();
  const auto before = settings;
  if (ImGui::Checkbox(tr_c("Rechercher une nouvelle version au démarrage"), &settings.auto_update)) {
    // `settings_page` has already committed its own changes when it calls this function, so the
    // checkbox needs its own copy of the earlier values and its own commit.
    model.commit_settings(before);
  }
  const auto status = model.update_status();
  using State = app::UpdateStatus::State;
  // No new check can be asked for while one runs or while a download is in progress. The value is
  // fixed before the button, from the same copy of the status as the text after it.
  const bool busy = status.state == State::Checking || status.state == State::Downloading;
  ImGui::BeginDisabled(busy);
  if (ImGui::Button(tr_c("Rechercher maintenant"))) model.start_update_check();
  ImGui::EndDisabled();
  ImGui::SameLine();
  const std::string text = launcher::update_status_text(status);
  ImGui::TextColored(MUTED, "%s", text.c_str());
}

// The widgets edit the model's settings in place, while `before` keeps the values from the start
// of this drawing. `commit_settings` receives that copy once at the end, so a new setting needs
// only its widget, placed ahead of the commit.
void settings_page(launcher::Launcher& model) {
  auto& settings = model.settings();
  const auto before = settings;
  // Two columns 32 apart, rows 18 apart.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(16, 9));
  const bool grid = ImGui::BeginTable("reglages", 2);
  ImGui::PopStyleVar();
  if (grid) {
    ImGui::TableSetupColumn("nom", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr_c("Volume"));
    ImGui::TableNextColumn();
    // A stored volume above the maximum is shown as the maximum, but is written back only when the
    // slider moves.
    int volume = static_cast<int>(std::min<std::uint32_t>(settings.volume, config::MAX_VOLUME));
    // At 0 the slider shows a word in place of the number. The clamp flag also covers values typed
    // into the slider, which ImGui would otherwise accept outside the range.
    if (ImGui::SliderInt("##volume", &volume, 0, static_cast<int>(config::MAX_VOLUME),
                         volume == 0 ? tr_c("muet") : "%d", ImGuiSliderFlags_AlwaysClamp)) {
      settings.volume = static_cast<std::uint32_t>(volume);
    }

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr_c("Langue"));
    ImGui::TableNextColumn();
    // Names the language that the system choice leads to, so the player can see what it means on
    // this device.
    const std::string system = config::format_named(
        config::tr("Système ({lang})"),
        {{"lang", config::Language::builtin(static_cast<config::Lang>(config::system_language())).display_name()}});
    const std::string shown = settings.language ? settings.language->display_name() : system;
    if (ImGui::BeginCombo("##langue", shown.c_str())) {
      // An empty language means "follow the system". It is stored as such, not as the language
      // found today, so a later change of the system still counts.
      if (ImGui::Selectable(system.c_str(), !settings.language)) settings.language.reset();
      for (const auto& lang : config::all_languages()) {
        const std::string name = lang.display_name();
        // An empty setting equals no language, so none of these entries is marked while the system
        // choice is active.
        if (ImGui::Selectable(name.c_str(), settings.language == lang)) settings.language = lang;
      }
      ImGui::EndCombo();
    }

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr_c("Commandes tactiles"));
    ImGui::TableNextColumn();
    // The radio buttons use the enum's numbers: 0 automatic, 1 shown in all cases, 2 never shown.
    // `TouchMode` must keep that order, or the labels would set the wrong mode. Writing the value
    // back without a click changes nothing.
    int touch = static_cast<int>(settings.touch);
    ImGui::RadioButton(tr_c("Automatique"), &touch, 0);
    ImGui::SameLine();
    ImGui::RadioButton(tr_c("Toujours"), &touch, 1);
    ImGui::SameLine();
    ImGui::RadioButton(tr_c("Jamais"), &touch, 2);
    settings.touch = static_cast<config::TouchMode>(touch);

    // Window size and full screen are offered on desktop platforms only.
    if (model.context().platform != nullptr && model.context().platform->is_desktop()) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(tr_c("Taille de la fenêtre"));
      ImGui::TableNextColumn();
      const std::string current = fmt::format("{} × {}", settings.width, settings.height);
      ImGui::SetNextItemWidth(260.0f);
      if (ImGui::BeginCombo("##taille", current.c_str())) {
        for (const auto& [w, h] : launcher::WINDOW_SIZES) {
          const std::string label = launcher::size_label(w, h);
          // A size is marked only when width and height both match, so a custom size leaves the
          // list without a mark.
          if (ImGui::Selectable(label.c_str(), settings.width == w && settings.height == h)) {
            settings.width = w;
            settings.height = h;
          }
        }
        ImGui::EndCombo();
      }
      ImGui::SameLine();
      // Read after the list above, so a size chosen there already appears in the two fields. The
      // limits are applied before the cast to a signed number, and the settings are written only
      // when a field is changed.
      int width = static_cast<int>(std::min<std::uint32_t>(settings.width, 7680));
      int height = static_cast<int>(std::min<std::uint32_t>(settings.height, 4320));
      ImGui::SetNextItemWidth(90.0f);
      // Four pixels of mouse travel change the value by 1, so a drag of 40 pixels adds 10.
      if (ImGui::DragInt("##largeur", &width, 0.25f, 320, 7680, "%d", ImGuiSliderFlags_AlwaysClamp)) {
        settings.width = launcher::clamp_width(width);
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("×");
      ImGui::SameLine();
      ImGui::SetNextItemWidth(90.0f);
      if (ImGui::DragInt("##hauteur", &height, 0.25f, 240, 4320, "%d", ImGuiSliderFlags_AlwaysClamp)) {
        settings.height = launcher::clamp_height(height);
      }
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(tr_c("Plein écran"));
      ImGui::TableNextColumn();
      ImGui::Checkbox(tr_c("Démarrer en plein écran (F11 en jeu pour basculer)"), &settings.fullscreen);
    }
    ImGui::EndTable();
  }
  // Runs on each drawing, whether or not the table opened or a value changed. It has to come after
  // the last widget of the table, or a change made below it would miss this commit.
  model.commit_settings(before);
  ImGui::Dummy(ImVec2(0, 8));
  updates_section(model);
  ImGui::Dummy(ImVec2(0, 8));
  const std::string folder =
      config::format_named(config::tr("Dossier du jeu : {path}"), {{"path", launcher::game_folder_text()}});
  ImGui::TextColored(MUTED, "%s", folder.c_str());
  if (ImGui::Button(tr_c("Rétablir les réglages par défaut"))) model.reset_settings();
}

// Draws the footer's update line: an optional button, an optional spinner and the text.
// `launcher::update_strip` decides on all three from the status; this function only gives the
// button its words and its action.
void update_strip(launcher::Launcher& model) {
  const auto status = model.update_status();
  const auto strip = launcher::update_strip(status);
  using B = launcher::UpdateStrip::Button;
  // Stays null when the strip has no button. The test before `SmallButton` then skips the call,
  // and the text starts without a gap.
  const char* label = nullptr;
  switch (strip.button) {
    case B::Install: label = tr_c("Mettre à jour"); break;
    case B::ViewRelease: label = tr_c("Voir la version"); break;
    case B::Retry: label = tr_c("Réessayer"); break;
    case B::Restart: label = tr_c("Redémarrer"); break;
    case B::None: break;
  }
  if (label != nullptr && ImGui::SmallButton(label)) {
    switch (strip.button) {
      case B::Install:
      // Trying again is the same call as a first install.
      case B::Retry: model.start_install(); break;
      case B::ViewRelease: model.view_release(); break;
      case B::Restart: model.restart(); break;
      case B::None: break;
    }
  }
  if (label != nullptr) ImGui::SameLine();
  if (strip.spinner) {
    spinner(line_size(), ImGui::ColorConvertFloat4ToU32(ACCENT));
    ImGui::SameLine();
  }
  const ImVec4 colour = strip.tone == launcher::UpdateStrip::Tone::Gold    ? GOLD
                        : strip.tone == launcher::UpdateStrip::Tone::Green ? SUCCESS
                                                                           : MUTED;
  ImGui::TextColored(colour, "%s", strip.text.c_str());
}

// The tabs in their order from left to right. The names are translation keys: `header` measures
// and draws them through `tr_c`, so this list holds neither widths nor final texts.
constexpr std::array<std::pair<launcher::Tab, std::string_view>, 4> TABS{{
    {launcher::Tab::Installation, "Installation"},
    {launcher::Tab::Keys, "Touches"},
    {launcher::Tab::Settings, "Réglages"},
    {launcher::Tab::Roadmap, "Avancement"},
}};

// Draws the title, the version line and the tabs. The tabs go beside the version if they fit
// there, otherwise beside the title, so the space they need is worked out before the first one is
// drawn.
void header(launcher::Launcher& model, const LauncherFonts& fonts) {
  const float title_y = ImGui::GetCursorPosY();
  {
    const FontScope font(fonts.title);
    ImGui::TextColored(ACCENT, "LUMORA");
  }
  // Item rectangles are in screen coordinates and cursor positions count from the window, hence
  // the subtraction; the 16 are the gap before the tabs.
  const float after_title = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 16.0f;
  const auto platform = model.context().platform;
  const std::string version = launcher::version_line(platform != nullptr ? platform->platform_name() : "PC");
  ImGui::TextColored(MUTED, "%s", version.c_str());
  const float after_version = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 16.0f;
  const FontScope font(fonts.label);
  // Measured in the label font pushed just above, the one the tabs are drawn in. Each tab is
  // allowed 40 on top of its text for its padding and the gap to the next.
  float width = 0;
  for (const auto& [tab, name] : TABS) width += ImGui::CalcTextSize(tr_c(name)).x + 40.0f;
  // Right-aligned beside the version line; in a narrow window, lower tabs
  // beside the title, so that the header keeps its height.
  const float tabs_x = ImGui::GetWindowContentRegionMax().x - width;
  // With the content ending at 980 and tabs 500 wide, they would start at 480, which is clear of a
  // version line ending at 300. If the content ends at 600 they would start at 100, so they move
  // up to the title's line and start no further left than the title's end.
  const bool beside_version = tabs_x >= after_version;
  if (beside_version) {
    ImGui::SameLine(tabs_x);
  } else {
    ImGui::SetCursorPos(ImVec2(std::max(after_title, tabs_x), title_y));
  }
  const float height = beside_version ? 40.0f : 30.0f;
  // Half the height as rounding gives the tabs fully round ends: 20 for a height of 40, 15 for 30.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, height / 2);
  for (const auto& [tab, name] : TABS) {
    const bool selected = model.tab() == tab;
    ImGui::PushStyleColor(ImGuiCol_Button, selected ? ACCENT : ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? rgbv(12, 17, 32) : LIGHT);
    if (ImGui::Button(tr_c(name), ImVec2(0, height))) model.select_tab(tab);
    ImGui::PopStyleColor(2);
    ImGui::SameLine();
  }
  ImGui::PopStyleVar();
  // Ends the line that the last tab's `SameLine` left open.
  ImGui::NewLine();
}

}  // namespace

namespace {

// The translation pack's font file, when it names one that FreeType can read:
// the file is untrusted, so it is capped in size and opened by FreeType before
// the atlas sees it.
std::shared_ptr<const std::vector<std::uint8_t>> pack_font() {
  // Null is the ordinary answer here: no active pack, a pack without a font, a file that cannot be
  // read or is empty, or one that FreeType rejects. The launcher then goes on with its own fonts.
  const auto mod = config::active_language_mod();
  if (mod == nullptr || !mod->font) return nullptr;
  // The cap is 33,554,432 bytes, which also keeps the size within the `FT_Long` below and the
  // `int` that the atlas takes.
  auto bytes = core::read_file(*mod->font, std::uint64_t{32} << 20);
  if (!bytes || bytes->empty()) return nullptr;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  // FreeType reads from this buffer without copying it, so the face is closed before the bytes are
  // moved out at the end.
  const bool readable = FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &face) == 0;
  // The face goes before the library that owns it, and only if one was opened. Both are released
  // ahead of the test, so a rejected file leaves nothing behind.
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!readable) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

}  // namespace

LauncherFonts add_launcher_fonts(ImGuiIO& io) {
  // Pairs of first and last character, ended by 0. They cover the accented letters, the French
  // ligature U+0152 and U+0153, the ellipsis U+2026 and the marks of `step_bar`. The atlas keeps
  // the pointer and reads it when it is built, hence `static`. A label with a character outside
  // these pairs needs a new pair.
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x2010, 0x2027, 0x2212, 0x2212, 0x2714, 0x2716, 0};
  const std::filesystem::path path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::error_code ec;
  LauncherFonts fonts;
  // Without the regular face, only the body font is set, to ImGui's built-in one, and the pack is
  // not read. The check with `ec` answers false on an error instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    fonts.body = io.Fonts->AddFontDefault();
    return fonts;
  }
  fonts.pack = pack_font();
  // The strong texts (title, headings, primary buttons, table heads) in the
  // bold face, the regular one standing in where it is not installed.
  const std::filesystem::path bold_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const std::filesystem::path& bold = std::filesystem::is_regular_file(bold_file, ec) ? bold_file : path;
  // Each proportional size with the pack's font merged in as its last
  // fallback, for the pack's own letters: the window's own glyphs stay first.
  const auto add = [&](float size, const std::filesystem::path& face = {}) {
    ImFont* font = io.Fonts->AddFontFromFileTTF((face.empty() ? path : face).c_str(), size, nullptr, ranges);
    if (font != nullptr && fonts.pack != nullptr) {
      ImFontConfig merge;
      // Merging adds the glyphs to the font added last, so this must directly follow the call that
      // made `font`, with no other font added in between.
      merge.MergeMode = true;
      // Otherwise the atlas would try to free memory that belongs to the vector. The same bytes
      // serve each size, which is why they are shared and not handed over.
      merge.FontDataOwnedByAtlas = false;  // held by `fonts.pack`
      static const ImWchar all[] = {0x0020, 0xFFFF, 0};
      io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(fonts.pack->data()),
                                     static_cast<int>(fonts.pack->size()), size, &merge, all);
    }
    return font;
  };
  fonts.body = add(15.0f);  // the first font added is the default one
  fonts.small = add(13.0f);
  fonts.label = add(17.0f);
  fonts.strong = add(15.0f, bold);
  fonts.button = add(20.0f, bold);
  fonts.heading = add(24.0f, bold);
  fonts.lead = add(26.0f, bold);
  fonts.title = add(30.0f, bold);
  fonts.huge = add(40.0f, bold);
  const std::filesystem::path mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  if (std::filesystem::is_regular_file(mono, ec)) {
    fonts.mono = io.Fonts->AddFontFromFileTTF(mono.c_str(), 15.0f, nullptr, ranges);
  }
  return fonts;
}

// Draws one frame of the launcher, and has to be called between ImGui's `NewFrame` and `Render`.
// One window covers the whole display, with child windows for the header and the page; the footer
// is drawn directly in it.
void draw_launcher(launcher::Launcher& model, const LauncherFonts& fonts) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(PAGE));
  ImGui::Begin("lumo-launcher", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  // `Begin` has already painted the background, so the colour can be popped at once and does not
  // reach anything drawn later.
  ImGui::PopStyleColor();

  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImGui::ColorConvertU32ToFloat4(CARD));
  ImGui::BeginChild("entete", ImVec2(0, 90), false, NAV_ONE_WINDOW);
  // A child without a border gets no padding by default, so the header's margins are set by hand.
  // The group makes later lines start at this same left edge.
  ImGui::SetCursorPos(ImVec2(24, 14));
  ImGui::BeginGroup();
  header(model, fonts);
  ImGui::EndGroup();
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::Separator();

  const float footer = 40.0f;
  // A negative height means all that is left minus that much, which keeps 40 free for the footer
  // at any window size.
  ImGui::BeginChild("page", ImVec2(0, -footer), false, NAV_ONE_WINDOW);
  const float available = ImGui::GetContentRegionAvail().x;
  // The page is at most 980 wide and centred: with 1280 available it is moved 150 to the right,
  // and a narrower window is used in full.
  const float width = std::min(available, 980.0f);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (available - width) / 2);
  ImGui::BeginChild("colonne", ImVec2(width, 0), false, NAV_ONE_WINDOW);
  switch (model.tab()) {
    case launcher::Tab::Installation: import_page(model, fonts); break;
    case launcher::Tab::Keys: keys_page(model, fonts); break;
    case launcher::Tab::Roadmap: roadmap_page(model, fonts); break;
    case launcher::Tab::Settings: settings_page(model); break;
  }
  ImGui::EndChild();
  ImGui::EndChild();

  ImGui::SetCursorPosX(24);
  // An error takes the place of the usual notice, so the footer stays one line high.
  if (model.error()) {
    ImGui::TextColored(ERROR_TEXT, "%s", model.error()->c_str());
  } else {
    ImGui::TextColored(MUTED, "%s", tr_c("Aucune donnée du jeu n'est fournie : tout vient de votre ROM."));
  }
  // The update strip on the right, never over the footer's own text.
  const float after_text = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 24.0f;
  // The strip starts 420 before the right edge, or after the footer's text if that reaches
  // further. With the edge at 1272 that is 852; a text ending at 900 moves it to 924.
  ImGui::SameLine(std::max(after_text, ImGui::GetWindowContentRegionMax().x - 420.0f));
  update_strip(model);
  ImGui::End();
}

}  // namespace lumo::platform
