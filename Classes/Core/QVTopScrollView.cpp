/*
 * Maps the reply keys "i" and "u" onto the banner's fields of the same names.
 */
#include "Core/QVTopScrollView.h"

const fnd::Fields<QVTopScrollView>& QVTopScrollView::mapping() {
  static const fnd::Fields<QVTopScrollView> fields{
      {"i", &QVTopScrollView::i},
      {"u", &QVTopScrollView::u},
  };
  return fields;
}
