/*
 * Maps the two keys of a chosen source to the fields of the same names.
 */
#include "Task/Home/QVTaskSource.h"

const fnd::Fields<QVTaskSource>& QVTaskSource::mapping() {
  static const fnd::Fields<QVTaskSource> fields{
      {"deviceName", &QVTaskSource::deviceName},
      {"deviceId", &QVTaskSource::deviceId},
  };
  return fields;
}
