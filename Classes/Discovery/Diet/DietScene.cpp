/*
 * Reads partner scene documents into plain structs, falling back to empty values instead of
 * failing. text, array and object return the member when it has the expected type, and otherwise
 * "", a shared empty array or a shared empty object. The fallbacks are function-local statics, so
 * the references returned stay valid for the program's lifetime. The parsers below iterate those
 * references directly, so a missing or mistyped member simply yields no entries.
 */
#include "Discovery/Diet/DietScene.h"

#include <nlohmann/json.hpp>

namespace DietScene {

namespace {
const fnd::Json& emptyArray() {
  static const fnd::Json a = fnd::Json::array();
  return a;
}
const fnd::Json& emptyObject() {
  static const fnd::Json o = fnd::Json::object();
  return o;
}
}  // namespace

std::string text(const fnd::Json& obj, std::string_view key) {
  const fnd::Json* v = fnd::member(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

const fnd::Json& array(const fnd::Json& obj, std::string_view key) {
  const fnd::Json* v = fnd::member(obj, key);
  return v && v->is_array() ? *v : emptyArray();
}

const fnd::Json& object(const fnd::Json& obj, std::string_view key) {
  const fnd::Json* v = fnd::member(obj, key);
  return v && v->is_object() ? *v : emptyObject();
}

std::vector<List> lists(const fnd::Json& scene) {
  std::vector<List> out;
  // A scene without a "lists" array gives no lists; each list's source points at its element
  // inside scene.
  for (const auto& l : array(scene, "lists")) {
    List list{{}, {}, &l};
    if (const fnd::Json* t = fnd::member(l, "listTitle"); t && t->is_string()) list.listTitle = t->get<std::string>();
    for (const auto& it : array(l, "items")) {
      // Fields missing from an item read as ""; its content is not parsed here and is reached only
      // through source.
      Item item{text(it, "imageUrl"), text(it, "itemTitle"), {}, &it};
      bool first = true;
      for (const auto& tag : array(it, "itemTags")) {
        // Tags are joined with "," and no spaces, and a tag without a text title still adds its
        // comma: titles A, missing, B give "A,,B".
        if (!first) item.tagsLine += ",";
        item.tagsLine += text(tag, "tagTitle");
        first = false;
      }
      list.items.push_back(std::move(item));
    }
    out.push_back(std::move(list));
  }
  return out;
}

std::vector<FoodTag> foodTags(const fnd::Json& food) {
  std::vector<FoodTag> out;
  for (const auto& t : array(food, "foodTags")) out.push_back({text(t, "tagName"), text(t, "tagTitle"), text(t, "desc")});
  return out;
}

std::vector<Property> properties(const fnd::Json& food) {
  std::vector<Property> out;
  for (std::size_t i = 0; i < std::size(kPropertyKeys); ++i) {
    const fnd::Json* v = fnd::member(food, kPropertyKeys[i]);
    // A present non-text value, such as a number, still gives a row with empty text; only missing
    // or null keys are skipped.
    if (!v || v->is_null()) continue;
    out.push_back({kPropertyKeys[i], kPropertyIcons[i], v->is_string() ? v->get<std::string>() : std::string()});
  }
  return out;
}

std::vector<FoodItem> foodItems(const fnd::Json& dish) {
  std::vector<FoodItem> out;
  for (const auto& f : array(dish, "foodItems")) out.push_back({text(f, "foodName"), text(f, "imageUrl"), &f});
  return out;
}

std::vector<std::string> steps(const fnd::Json& dish) {
  std::vector<std::string> out;
  for (const auto& s : array(dish, "steps")) out.push_back(s.is_string() ? s.get<std::string>() : std::string());
  return out;
}

std::string stepsText(const std::vector<std::string>& steps, bool numbered) {
  std::string out;
  int n = 0;
  for (const auto& s : steps) {
    // For {"a","b"} with numbering this gives "1、a\n2、b\n"; the last step also ends with a
    // newline.
    if (numbered) out += std::to_string(++n) + "、";
    out += s;
    out += "\n";
  }
  return out;
}

std::string notesText(const fnd::Json& dish) {
  std::string out;
  // A missing title or content reads as "", so a note with neither still yields ":\n".
  for (const auto& d : array(dish, "foodDescs")) out += text(d, "title") + ":" + text(d, "content") + "\n";
  return out;
}

}  // namespace DietScene
