#pragma once
// The diet-content partner's scene documents, as the list, dish and food pages read them.
//
// A scene: {"sceneTitle", "sceneImageUrl", "lists": [{"listTitle", "items": [item…]}]}; an
// item: {"imageUrl", "itemTitle", "itemTags": [{"tagTitle"}], "itemContent"}, whose content
// is a dish form ("introduction", "foodItems", "steps", "foodDescs") in recipe and soup
// documents and a food form ("foodTags", "choose", "desc", "nutrient", "xing", "avoid") in
// fruit and meat ones. A FoodItem (element of "foodItems") is a food form with "imageUrl" and
// "foodName" of its own.
//
// The partner is not ours, so nothing here trusts a type: a text that is missing or not a
// text reads as "", an array that is missing or not an array as empty, and a property whose
// value is missing or null gives no row at all.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"

namespace DietScene {

// Member `key` of `obj` when it is a text, else "".
std::string text(const fnd::Json& obj, std::string_view key);
// Member `key` of `obj` when it is an array, else an empty array.
const fnd::Json& array(const fnd::Json& obj, std::string_view key);
// Member `key` of `obj` when it is an object, else an empty object.
const fnd::Json& object(const fnd::Json& obj, std::string_view key);

struct Item {
  std::string imageUrl, itemTitle;
  std::string tagsLine;     // the tags' titles joined by ","
  const fnd::Json* source;  // the item as the partner sent it (into the document)
};

struct List {
  std::optional<std::string> listTitle;  // none when missing, null or not a text
  std::vector<Item> items;
  const fnd::Json* source;  // the list as the partner sent it
};

// The document's lists (it must outlive the result, which points into it).
std::vector<List> lists(const fnd::Json& scene);

struct FoodTag {
  std::string tagName, tagTitle, desc;
};
std::vector<FoodTag> foodTags(const fnd::Json& food);

// A property row of a food form or FoodItem: its key, icon and text.
struct Property {
  std::string key, icon, text;
};
inline constexpr const char* kPropertyKeys[] = {"choose", "desc", "nutrient", "xing", "avoid"};
inline constexpr const char* kPropertyIcons[] = {"foodchoose", "fooddesc", "foodnutrient", "foodflavor", "foodavoid"};
// In the order of kPropertyKeys, leaving out every key that is missing or null.
std::vector<Property> properties(const fnd::Json& food);

// An element of a dish form's "foodItems".
struct FoodItem {
  std::string foodName, imageUrl;
  const fnd::Json* source;  // the element as the partner sent it (the ingredient page's form)
};
// The document must outlive the result, which points into it.
std::vector<FoodItem> foodItems(const fnd::Json& dish);

// The dish form's texts.
std::vector<std::string> steps(const fnd::Json& dish);
// Every step followed by "\n"; numbered "1、…" when asked.
std::string stepsText(const std::vector<std::string>& steps, bool numbered);
// "title:content\n" for every note of "foodDescs".
std::string notesText(const fnd::Json& dish);

}  // namespace DietScene
