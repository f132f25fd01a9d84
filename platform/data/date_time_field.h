/*
 * Serves three kinds of date column with one class, the kind being fixed by the constructor's type
 * argument. Float, text and variant access all lead to GetAsDateTime, DoSetAsDateTime or GetText.
 * Integer, currency, boolean and byte access stay with the base class, which refuses them.
 */
#pragma once
// Date, time and date-time fields. Texts follow the platform's formats
// ("yyyy/mm/dd", "h:nn:ss") unless DisplayFormat says otherwise.

#include "platform/data/field.h"

namespace platform {

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TFieldType type = ftDateTime) : TField(type, 0) {}
  Cp932String DisplayFormat;

 protected:
  // The float form is the TDateTime itself: 1 April 2024 reads as 45383.
  double GetAsFloat() const override { return GetAsDateTime(); }
  void DoSetAsFloat(double value) override { DoSetAsDateTime(value); }
  TDateTime GetAsDateTime() const override;
  void DoSetAsDateTime(TDateTime value) override;
  Cp932String GetAsString() const override { return GetText(false); }
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return TVariant(TVarDateTime{GetAsDateTime()}); }
  Cp932String GetText(bool display) const override;
};

class TDateField : public TDateTimeField {
 public:
  TDateField() : TDateTimeField(ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  TTimeField() : TDateTimeField(ftTime) {}
};

}  // namespace platform
