/*
 * Holds a profile as three nested levels: the profile owns elements, and an element owns its shots
 * and two meter value sets. Elements are kept by rising ISO speed and shots by falling exposure
 * value, an order made at insertion and kept by copies. Adding a shot first looks for the element
 * with the same ISO speed and source light and makes one if there is none. Pointers handed out by
 * the searches stay owned by the profile and end with the element.
 */
#include "VKRLib_BrivantPatchParameter.h"

using namespace VKRLib_BrivantTypeDefine;

// ---- shot ----

VKRLib_BrivantPatchCharactElement::VKRLib_BrivantPatchCharactElement(
    const VKRLib_BrivantExifIdentifier& exif, const VKRLib_CnvPolyLine& levels) {
  Set(exif, levels);
}

int VKRLib_BrivantPatchCharactElement::SetExifIdentifier(const VKRLib_BrivantExifIdentifier& exif) {
  m_exif = exif;
  return 0;
}

int VKRLib_BrivantPatchCharactElement::GetExifIdentifier(VKRLib_BrivantExifIdentifier* exif) const {
  if (!exif) return -1;
  *exif = m_exif;
  return 0;
}

int VKRLib_BrivantPatchCharactElement::Set(const VKRLib_BrivantExifIdentifier& exif,
                                           const VKRLib_CnvPolyLine& levels) {
  m_exif = exif;
  m_component.SetPoint(levels.m_pPoints, levels.m_nPointCount, 0);
  return 0;
}

int VKRLib_BrivantPatchCharactElement::GetComponent(VKRLib_CnvPolyLine* levels) const {
  if (!levels) return -1;
  levels->SetPoint(m_component.m_pPoints, m_component.m_nPointCount, 0);
  return 0;
}

int VKRLib_BrivantPatchCharactElement::operator==(
    const VKRLib_BrivantPatchCharactElement& o) const {
  return (m_exif == o.m_exif) && (m_component == o.m_component);
}

// ---- element ----

VKRLib_BrivantPatchElement::VKRLib_BrivantPatchElement(
    const VKRLib_BrivantPatchIdentifier& identifier)
    : m_identifier(identifier), PatchType(identifier.GetPatchType()) {}

int VKRLib_BrivantPatchElement::SetPatchIdentifier(
    const VKRLib_BrivantPatchIdentifier& identifier) {
  // PatchType keeps the type it has, even if the new identifier carries another, and the element
  // is not moved within a profile's ISO order.
  m_identifier = identifier;
  return 0;
}

int VKRLib_BrivantPatchElement::GetPatchIdentifier(
    VKRLib_BrivantPatchIdentifier* identifier) const {
  if (!identifier) return -1;
  *identifier = m_identifier;
  return 0;
}

int VKRLib_BrivantPatchElement::SetPatchType(_BRIVANT_PATCHTYPE type) {
  PatchType = type;
  return 0;
}

_BRIVANT_PATCHTYPE VKRLib_BrivantPatchElement::GetPatchType() const {
  // A stored type wins. Only without one is the type told from the number of levels in the first
  // shot: 7 gives the 7-step type, 25 the 25-step type, 6 the classic checker. The result is not
  // stored, so it follows the shots.
  if (PatchType != BRIVANT_PATCHTYPE_NONE || m_shots.empty()) return PatchType;
  switch (m_shots.front()->Component().m_nPointCount) {
    case 7:
      return BRIVANT_PATCHTYPE_STEP7;
    case 25:
      return BRIVANT_PATCHTYPE_STEP25;
    case 6:
      return BRIVANT_PATCHTYPE_CHECKER_CLASSIC;
    default:
      return BRIVANT_PATCHTYPE_NONE;
  }
}

VKRLib_BrivantExpMeterValue* VKRLib_BrivantPatchElement::valueSet(
    _BRIVANT_MEASUREMENT_METHOD method) {
  // The one place that maps a method to its set. Callers take null as an unknown method and turn
  // it into -1.
  if (method == BRIVANT_MEASUREMENT_IL) return &m_ILValue;
  if (method == BRIVANT_MEASUREMENT_RL) return &m_RLValue;
  return nullptr;
}

const VKRLib_BrivantExpMeterValue* VKRLib_BrivantPatchElement::GetValueSet(
    _BRIVANT_MEASUREMENT_METHOD method) const {
  // The cast only lets the const side share valueSet, which changes nothing; the result is const
  // again.
  return const_cast<VKRLib_BrivantPatchElement*>(this)->valueSet(method);
}

int VKRLib_BrivantPatchElement::GetIsValidExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method,
                                                        std::uint8_t* valid) const {
  const VKRLib_BrivantExpMeterValue* set = GetValueSet(method);
  // A set that is not valid is no error here: the answer is 0 with *valid at 0.
  if (!set || !valid) return -1;
  *valid = set->valid;
  return 0;
}

int VKRLib_BrivantPatchElement::AddPatchCharactElement(const VKRLib_BrivantExifIdentifier& exif,
                                                       const VKRLib_CnvPolyLine& levels) {
  auto shot = std::make_unique<VKRLib_BrivantPatchCharactElement>(exif, levels);
  const double value = exif.GetExifIdentifierValue();
  // Only strictly greater values are passed, so a shot with an equal value goes in front of the
  // older one. Adding 10 to shots of 12, 10 and 8 puts it at index 1, and the shots behind it move
  // up one index.
  auto at = m_shots.begin();
  while (at != m_shots.end() && (*at)->Exif().GetExifIdentifierValue() > value) ++at;
  m_shots.insert(at, std::move(shot));
  return 0;
}

int VKRLib_BrivantPatchElement::DeleteAllElem() {
  m_shots.clear();
  return 0;
}

const VKRLib_BrivantPatchCharactElement* VKRLib_BrivantPatchElement::GetShot(int index) const {
  if (index < 0 || index >= GetShotCount()) return nullptr;
  return m_shots[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<VKRLib_BrivantPatchElement> VKRLib_BrivantPatchElement::Clone() const {
  auto copy = std::make_unique<VKRLib_BrivantPatchElement>(m_identifier);
  copy->m_shots.reserve(m_shots.size());
  for (const auto& shot : m_shots)
    copy->m_shots.push_back(std::make_unique<VKRLib_BrivantPatchCharactElement>(*shot));
  copy->m_ILValue = m_ILValue;
  copy->m_RLValue = m_RLValue;
  // The constructor took the type from the identifier, but SetPatchType may have changed it since,
  // so it is copied by itself.
  copy->PatchType = PatchType;
  return copy;
}

int VKRLib_BrivantPatchElement::operator==(const VKRLib_BrivantPatchElement& o) const {
  // The equal shot counts make the indexed loop valid for both sides. Shots are compared in order
  // and numbers exactly, and the points of a set count even when its flag is down.
  if (!(m_identifier == o.m_identifier) || m_shots.size() != o.m_shots.size()) return 0;
  for (std::size_t i = 0; i < m_shots.size(); ++i)
    if (!(*m_shots[i] == *o.m_shots[i])) return 0;
  auto samePoint = [](const VKRLib_Vector2& a, const VKRLib_Vector2& b) {
    return a.x == b.x && a.y == b.y;
  };
  auto sameSet = [&](const VKRLib_BrivantExpMeterValue& a, const VKRLib_BrivantExpMeterValue& b) {
    return a.valid == b.valid && samePoint(a.CPM, b.CPM) && samePoint(a.DRM, b.DRM) &&
           samePoint(a.Center, b.Center) && samePoint(a.DRP, b.DRP) && samePoint(a.CPP, b.CPP);
  };
  return sameSet(m_ILValue, o.m_ILValue) && sameSet(m_RLValue, o.m_RLValue);
}

// ---- profile ----

VKRLib_BrivantPatchElement* VKRLib_BrivantPatchParameter::SearchPatchElement(
    const VKRLib_BrivantPatchIdentifier& identifier, int* index) const {
  // The first match wins, and *index is written only on a match. The element can be changed
  // through the result although the method is const.
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    if (m_elements[i]->Identifier().IsSameBaseElement(identifier)) {
      if (index) *index = static_cast<int>(i);
      return m_elements[i].get();
    }
  }
  return nullptr;
}

const VKRLib_BrivantPatchElement* VKRLib_BrivantPatchParameter::GetElement(int index) const {
  if (index < 0 || index >= static_cast<int>(m_elements.size())) return nullptr;
  return m_elements[static_cast<std::size_t>(index)].get();
}

VKRLib_BrivantPatchElement* VKRLib_BrivantPatchParameter::insertByIso(
    std::unique_ptr<VKRLib_BrivantPatchElement> element) {
  // The ISO speed is read before the element is moved away. The new element goes behind those of
  // equal speed, which can differ in source light: a 400 added to 100, 400 and 800 lands at index
  // 2. The vector holds pointers, so the returned one stays good when later inserts shift the
  // slots.
  const int iso = element->Identifier().GetISOSpeed();
  auto at = m_elements.begin();
  while (at != m_elements.end() && !((*at)->Identifier().GetISOSpeed() > iso)) ++at;
  return m_elements.insert(at, std::move(element))->get();
}

int VKRLib_BrivantPatchParameter::AddPatchElement(const VKRLib_BrivantPatchIdentifier& identifier,
                                                  const VKRLib_BrivantExifIdentifier& exif,
                                                  const VKRLib_CnvPolyLine& levels) {
  VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
  // An element already there keeps its own identifier; the meter settings of the one passed in are
  // then used for nothing but the search.
  if (!element) {
    element = insertByIso(std::make_unique<VKRLib_BrivantPatchElement>(identifier));
    PatchType = identifier.GetPatchType();
  }
  return element->AddPatchCharactElement(exif, levels);
}

int VKRLib_BrivantPatchParameter::CopyFrom(const VKRLib_BrivantPatchParameter& source) {
  if (&source == this) return 0;
  // The copies are built aside and moved in at the end, so an exception while cloning leaves this
  // profile as it was. The move destroys the old elements and ends pointers to them.
  std::vector<std::unique_ptr<VKRLib_BrivantPatchElement>> elements;
  elements.reserve(source.m_elements.size());
  for (const auto& element : source.m_elements) elements.push_back(element->Clone());
  m_elements = std::move(elements);
  ProfileMode = source.ProfileMode;
  PatchType = source.PatchType;
  version = source.version;
  profileClass = source.profileClass;
  QuantLight_CINE_I = source.QuantLight_CINE_I;
  QuantLight_CINE_R = source.QuantLight_CINE_R;
  return 0;
}

int VKRLib_BrivantPatchParameter::DeleteElem(const VKRLib_BrivantPatchIdentifier& identifier) {
  int index = -1;
  if (m_elements.empty() || !SearchPatchElement(identifier, &index)) return -1;
  // Later elements move down one index, and pointers to the erased one are dead.
  m_elements.erase(m_elements.begin() + index);
  return 0;
}

int VKRLib_BrivantPatchParameter::DeleteAllElem() {
  m_elements.clear();
  return 0;
}

int VKRLib_BrivantPatchParameter::GetElementCount(int* count) const {
  if (!count) return -1;
  *count = static_cast<int>(m_elements.size());
  return 0;
}

std::vector<long> VKRLib_BrivantPatchParameter::GetPatchTypes() const {
  std::vector<long> types;
  types.reserve(m_elements.size());
  for (const auto& e : m_elements) types.push_back(e->GetPatchType());
  return types;
}

int VKRLib_BrivantPatchParameter::operator==(const VKRLib_BrivantPatchParameter& o) const {
  // Only the elements count, pair by pair in their order; mode, version, class and light
  // quantities of the profile are not compared.
  if (m_elements.size() != o.m_elements.size()) return 0;
  for (std::size_t i = 0; i < m_elements.size(); ++i)
    if (!(*m_elements[i] == *o.m_elements[i])) return 0;
  return 1;
}
