#include "VKRLib_BrivantPatchParameter.h"

using namespace VKRLib_BrivantTypeDefine;

// ---- element ----

int VKRLib_BrivantPatchElement::GetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2* cpm,
                                                 VKRLib_Vector2* drm, VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                 VKRLib_Vector2* center, double* correction)
{
    return GetExpMeterValue(method, 0.0, 0.0, cpm, drm, drp, cpp, center, correction);
}

int VKRLib_BrivantPatchElement::GetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method, double qlIL, double qlRL,
                                                 VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                                                 VKRLib_Vector2* cpp, VKRLib_Vector2* center, double* correction)
{
    if (!cpm || !drm || !drp || !cpp || !center || !correction)
        return -1;
    const VKRLib_BrivantExpMeterValue* set = valueSet(method);
    if (!set || !set->valid)
        return -1;
    *cpm = set->CPM;
    *drm = set->DRM;
    *drp = set->DRP;
    *cpp = set->CPP;
    *center = set->Center;
    double value = 0.0;
    if (CalcDispCorrectValue(method, method == BRIVANT_MEASUREMENT_IL ? qlIL : qlRL, &value) != 0)
        return -1;
    *correction = value;
    return 0;
}

int VKRLib_BrivantPatchElement::GetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2* cpm,
                                                 VKRLib_Vector2* drm, VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                 double* center) const
{
    if (!cpm || !drm || !drp || !cpp || !center)
        return -1;
    const VKRLib_BrivantExpMeterValue* set = GetValueSet(method);
    if (!set || !set->valid)
        return -1;
    *cpm = set->CPM;
    *drm = set->DRM;
    *drp = set->DRP;
    *cpp = set->CPP;
    *center = set->CenterValue;
    return 0;
}

int VKRLib_BrivantPatchElement::SetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2 cpm,
                                                 VKRLib_Vector2 drm, VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                 VKRLib_Vector2 center)
{
    VKRLib_BrivantExpMeterValue* set = valueSet(method);
    if (!set)
        return -1;
    set->CPM = cpm;
    set->DRM = drm;
    set->Center = center;
    set->DRP = drp;
    set->CPP = cpp;
    set->valid = 1;
    return 0;
}

int VKRLib_BrivantPatchElement::SetExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2 cpm,
                                                 VKRLib_Vector2 drm, VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                 double center)
{
    VKRLib_BrivantExpMeterValue* set = valueSet(method);
    if (!set)
        return -1;
    set->CPM = cpm;
    set->DRM = drm;
    set->DRP = drp;
    set->CPP = cpp;
    set->CenterValue = center;
    set->valid = 1;
    return 0;
}

int VKRLib_BrivantPatchElement::SetInvalidExpMeterValue(_BRIVANT_MEASUREMENT_METHOD method)
{
    VKRLib_BrivantExpMeterValue* set = valueSet(method);
    if (set)
        set->valid = 0;
    const bool anyValid = m_ILValue.valid || m_RLValue.valid;
    if (!anyValid)
        return VKRLIB_NO_VALID_VALUE_SET;
    return set ? 0 : -1;
}

// ---- profile ----

int VKRLib_BrivantPatchParameter::GetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2* cpm,
                                                   VKRLib_Vector2* drm, VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                   VKRLib_Vector2* center, double* correction)
{
    VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
    if (!element)
        return -1;
    return element->GetExpMeterValue(method, QuantLight_CINE_I, QuantLight_CINE_R, cpm, drm, drp, cpp, center,
                                     correction);
}

int VKRLib_BrivantPatchParameter::GetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2* cpm,
                                                   VKRLib_Vector2* drm, VKRLib_Vector2* drp, VKRLib_Vector2* cpp,
                                                   double* center) const
{
    const VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
    if (!element)
        return -1;
    return element->GetExpMeterValue(method, cpm, drm, drp, cpp, center);
}

int VKRLib_BrivantPatchParameter::SetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2 cpm,
                                                   VKRLib_Vector2 drm, VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                   VKRLib_Vector2 center)
{
    VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
    if (!element)
        return -1;
    return element->SetExpMeterValue(method, cpm, drm, drp, cpp, center);
}

int VKRLib_BrivantPatchParameter::SetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                   _BRIVANT_MEASUREMENT_METHOD method, VKRLib_Vector2 cpm,
                                                   VKRLib_Vector2 drm, VKRLib_Vector2 drp, VKRLib_Vector2 cpp,
                                                   double center)
{
    if (method != BRIVANT_MEASUREMENT_IL && method != BRIVANT_MEASUREMENT_RL)
        return -1;
    VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
    // A profile typed in by hand has elements without shots, made by their first values.
    if (!element)
        element = insertByIso(std::make_unique<VKRLib_BrivantPatchElement>(identifier));
    return element->SetExpMeterValue(method, cpm, drm, drp, cpp, center);
}

int VKRLib_BrivantPatchParameter::SetInvalidExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                                                          _BRIVANT_MEASUREMENT_METHOD method)
{
    VKRLib_BrivantPatchElement* element = SearchPatchElement(identifier, nullptr);
    if (!element)
        return -1;
    const int result = element->SetInvalidExpMeterValue(method);
    if (result != VKRLIB_NO_VALID_VALUE_SET)
        return result;
    // Neither method keeps values: the element goes.
    return DeleteElem(identifier);
}
