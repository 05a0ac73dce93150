// The catalogue of typical requirements per country and the generic annual events. The
// country names and descriptions stay in English in every interface language; the generic
// events are translation keys.

import type { ParseKeys } from 'i18next';

import { JURISDICTIONS, type JurisdictionCode } from '../corporations/jurisdictions';

export type RequirementFrequency = 'yearly' | 'quarterly' | 'monthly' | 'one-time';
export type RequirementCategory = 'filing' | 'tax' | 'meeting' | 'corporate';

export interface ComplianceRequirementTemplate {
  name: string;
  description: string;
  frequency: RequirementFrequency;
  category: RequirementCategory;
}

function entry(
  name: string,
  description: string,
  frequency: RequirementFrequency,
  category: RequirementCategory,
): ComplianceRequirementTemplate {
  return { name, description, frequency, category };
}

export const REQUIREMENT_SUGGESTIONS: Readonly<Record<JurisdictionCode, readonly ComplianceRequirementTemplate[]>> = {
  CA: [
    entry(
      'Annual Return',
      'File annual return with Corporations Canada (federal) or provincial registry',
      'yearly',
      'filing',
    ),
    entry(
      'T2 Corporate Tax Return',
      'File T2 with CRA within 6 months of fiscal year-end; tax due 2-3 months after',
      'yearly',
      'tax',
    ),
    entry(
      'GST/HST Return',
      'File GST/HST return per filing frequency (annual/quarterly/monthly based on revenue)',
      'yearly',
      'tax',
    ),
    entry('T4 Summary', 'File T4 slips and summary for employee wages by last day of February', 'yearly', 'tax'),
    entry('T5 Summary', 'File T5 slips for dividends paid by last day of February', 'yearly', 'tax'),
    entry(
      'Annual General Meeting',
      'Hold AGM within 18 months of incorporation, then within 15 months of last AGM',
      'yearly',
      'meeting',
    ),
    entry('Directors Meeting', 'Hold regular board meetings as required by articles/bylaws', 'quarterly', 'meeting'),
    entry('Financial Statements', 'Prepare and approve annual financial statements before AGM', 'yearly', 'corporate'),
    entry(
      'Corporate Registry Update',
      'File changes to directors, registered office within 15 days',
      'yearly',
      'filing',
    ),
    entry(
      'Extra-Provincial Registration',
      'Register and maintain status in each province where carrying on business',
      'yearly',
      'filing',
    ),
  ],
  US: [
    entry('Annual Report', 'File annual report with state Secretary of State (varies by state)', 'yearly', 'filing'),
    entry(
      'Form 1120 Corporate Tax',
      'File federal corporate income tax return (due 15th day of 4th month after year-end)',
      'yearly',
      'tax',
    ),
    entry('State Franchise Tax', 'Pay state franchise tax (e.g., Delaware due March 1)', 'yearly', 'tax'),
    entry(
      'Estimated Tax Payments',
      'Quarterly estimated federal tax payments (15th of 4th, 6th, 9th, 12th month)',
      'quarterly',
      'tax',
    ),
    entry('Registered Agent Renewal', 'Maintain registered agent in state of incorporation', 'yearly', 'filing'),
    entry('Annual Shareholders Meeting', 'Hold annual meeting of shareholders per bylaws', 'yearly', 'meeting'),
    entry('Board of Directors Meeting', 'Hold regular board meetings per bylaws', 'quarterly', 'meeting'),
    entry('Form 1099-NEC Filing', 'File 1099-NEC for contractors paid $600+ (due January 31)', 'yearly', 'tax'),
    entry(
      'Beneficial Ownership Report',
      'File BOI report with FinCEN within 90 days of formation',
      'one-time',
      'filing',
    ),
    entry(
      'Foreign Qualification',
      'Register and maintain good standing in states where doing business',
      'yearly',
      'filing',
    ),
  ],
  UK: [
    entry(
      'Confirmation Statement',
      'File CS01 with Companies House within 14 days of review date (annually)',
      'yearly',
      'filing',
    ),
    entry(
      'Annual Accounts',
      'File accounts with Companies House within 9 months of year-end (private) or 6 months (public)',
      'yearly',
      'filing',
    ),
    entry(
      'Corporation Tax Return (CT600)',
      'File CT600 with HMRC within 12 months of accounting period end',
      'yearly',
      'tax',
    ),
    entry('VAT Return', 'File VAT returns quarterly (Making Tax Digital compliant)', 'quarterly', 'tax'),
    entry(
      'PAYE RTI Submissions',
      'Submit Full Payment Submission (FPS) to HMRC on or before each payday',
      'monthly',
      'tax',
    ),
    entry(
      'Annual General Meeting',
      'Required for public companies within 6 months of year-end; private companies may dispense',
      'yearly',
      'meeting',
    ),
    entry('Board Meeting', 'Hold regular board meetings as per articles of association', 'quarterly', 'meeting'),
    entry(
      'PSC Register Update',
      'Update Persons with Significant Control register within 14 days of changes',
      'yearly',
      'corporate',
    ),
    entry(
      'Statutory Registers',
      'Maintain registers of members, directors, secretaries, and charges',
      'yearly',
      'corporate',
    ),
    entry(
      'Companies House Director Updates',
      'File AP01/TM01 for director appointments/terminations within 14 days',
      'yearly',
      'filing',
    ),
  ],
  EU: [
    entry(
      'Annual Accounts Filing',
      'File annual accounts with commercial/trade register (deadlines vary by country)',
      'yearly',
      'filing',
    ),
    entry(
      'Corporate Tax Return',
      'File corporate income tax return (deadlines vary: DE 7 months, NL 5 months, FR 4 months after year-end)',
      'yearly',
      'tax',
    ),
    entry(
      'VAT Return',
      'File VAT returns per local rules (monthly in DE, quarterly in most others)',
      'quarterly',
      'tax',
    ),
    entry(
      'Annual General Meeting',
      'Hold annual shareholders meeting within 6 months of year-end (typical)',
      'yearly',
      'meeting',
    ),
    entry('Management Board Meeting', 'Hold regular management/executive board meetings', 'quarterly', 'meeting'),
    entry(
      'Supervisory Board Meeting',
      'Two-tier board countries (DE, NL): hold supervisory board meetings',
      'quarterly',
      'meeting',
    ),
    entry('UBO Register Filing', 'File Ultimate Beneficial Owner information per EU AML Directive', 'yearly', 'filing'),
    entry(
      'Trade Register Update',
      'Update commercial register (Handelsregister/KvK/RCS) for changes',
      'yearly',
      'filing',
    ),
    entry(
      'Transfer Pricing Documentation',
      'Maintain TP documentation for intercompany transactions (OECD guidelines)',
      'yearly',
      'tax',
    ),
    entry(
      'Statutory Audit',
      'Complete statutory audit if exceeding size thresholds (varies by country)',
      'yearly',
      'corporate',
    ),
  ],
};

export interface AnnualEventKeys {
  nameKey: ParseKeys;
  descriptionKey: ParseKeys;
}

export const COMMON_ANNUAL_EVENTS: readonly AnnualEventKeys[] = [
  { nameKey: 'compliance.annualEvents.generalMeeting', descriptionKey: 'compliance.annualEvents.generalMeetingDesc' },
  { nameKey: 'compliance.annualEvents.boardMeeting', descriptionKey: 'compliance.annualEvents.boardMeetingDesc' },
  {
    nameKey: 'compliance.annualEvents.financialYearEnd',
    descriptionKey: 'compliance.annualEvents.financialYearEndDesc',
  },
  { nameKey: 'compliance.annualEvents.budgetApproval', descriptionKey: 'compliance.annualEvents.budgetApprovalDesc' },
  {
    nameKey: 'compliance.annualEvents.strategicPlanning',
    descriptionKey: 'compliance.annualEvents.strategicPlanningDesc',
  },
  { nameKey: 'compliance.annualEvents.insuranceReview', descriptionKey: 'compliance.annualEvents.insuranceReviewDesc' },
];

// The country whose English name occurs in the jurisdiction text, case-sensitively, first in
// table order. A code alone or a region without its country names no country here.
export function jurisdictionCountryCode(jurisdiction: string | null | undefined): JurisdictionCode | null {
  if (!jurisdiction) return null;
  for (const info of Object.values(JURISDICTIONS)) {
    if (jurisdiction.includes(info.name)) return info.code;
  }
  return null;
}

export function suggestionsFor(country: JurisdictionCode | null): readonly ComplianceRequirementTemplate[] {
  return country === null ? [] : REQUIREMENT_SUGGESTIONS[country];
}
