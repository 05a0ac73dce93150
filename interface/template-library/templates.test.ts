import { describe, expect, it } from 'vitest';

import { DOCUMENT_TEMPLATES, getTemplatesForJurisdiction, type DocumentTemplate } from './index';

// id, name, category, jurisdiction, description, heading (the body's first line)
const LIBRARY: [string, string, string, string, string, string][] = [
  [
    'universal-1',
    'Board Resolution',
    'Resolutions',
    'ALL',
    'General board resolution for corporate decisions',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'universal-2',
    'Meeting Minutes',
    'Minutes',
    'ALL',
    'Standard template for recording board or shareholder meeting minutes',
    'MINUTES OF THE [BOARD OF DIRECTORS / SHAREHOLDERS] MEETING',
  ],
  [
    'universal-3',
    'Director Appointment',
    'Appointments',
    'ALL',
    'Formal appointment letter for new directors',
    'DIRECTOR APPOINTMENT',
  ],
  [
    'universal-4',
    'Officer Resignation',
    'Resignations',
    'ALL',
    'Template for officer or director resignation',
    'RESIGNATION OF [DIRECTOR/OFFICER]',
  ],
  [
    'universal-5',
    'Dividend Declaration',
    'Financial',
    'ALL',
    'Resolution declaring dividends to shareholders',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'universal-6',
    'Shareholder Notice',
    'Notices',
    'ALL',
    'Notice to shareholders of upcoming meeting',
    'NOTICE OF [ANNUAL/SPECIAL] MEETING OF SHAREHOLDERS',
  ],
  [
    'universal-7',
    'Share Certificate Resolution',
    'Stock',
    'ALL',
    'Resolution authorizing issuance of shares',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'universal-8',
    'Banking Resolution',
    'Resolutions',
    'ALL',
    'Resolution authorizing banking arrangements',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'ca-1',
    'CBCA Directors Resolution',
    'Resolutions',
    'CA',
    'Directors resolution compliant with Canada Business Corporations Act',
    'RESOLUTION OF THE DIRECTORS',
  ],
  [
    'ca-2',
    'Director Consent to Act (Canada)',
    'Appointments',
    'CA',
    'Consent form for new directors under CBCA or provincial acts',
    'CONSENT TO ACT AS DIRECTOR',
  ],
  [
    'ca-3',
    'Annual Return Resolution (Canada)',
    'Filings',
    'CA',
    'Resolution authorizing filing of annual return with Corporations Canada',
    'RESOLUTION OF THE DIRECTORS',
  ],
  [
    'ca-4',
    'Extra-Provincial Registration Resolution',
    'Filings',
    'CA',
    'Resolution to register corporation in additional Canadian provinces',
    'RESOLUTION OF THE DIRECTORS',
  ],
  [
    'ca-5',
    'Articles of Amendment Resolution',
    'Resolutions',
    'CA',
    'Resolution to amend articles of incorporation (CBCA)',
    'SPECIAL RESOLUTION OF THE SHAREHOLDERS',
  ],
  [
    'ca-6',
    'GST/HST Registration Resolution',
    'Compliance',
    'CA',
    'Resolution authorizing GST/HST registration with CRA',
    'RESOLUTION OF THE DIRECTORS',
  ],
  [
    'ca-7',
    'T2 Corporate Tax Filing Resolution',
    'Compliance',
    'CA',
    'Resolution approving corporate tax return filing',
    'RESOLUTION OF THE DIRECTORS',
  ],
  ['ca-8', 'Share Certificate (Canada)', 'Stock', 'CA', 'Canadian share certificate format', 'SHARE CERTIFICATE'],
  [
    'us-1',
    'Unanimous Written Consent (Delaware)',
    'Resolutions',
    'US',
    'Written consent in lieu of meeting under Delaware law',
    'UNANIMOUS WRITTEN CONSENT OF THE BOARD OF DIRECTORS',
  ],
  [
    'us-2',
    'Delaware Annual Franchise Tax Resolution',
    'Filings',
    'US',
    'Resolution authorizing payment of Delaware franchise tax',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'us-3',
    'S-Corporation Election Resolution',
    'Compliance',
    'US',
    'Resolution to elect S-Corporation tax status with IRS',
    'UNANIMOUS CONSENT OF SHAREHOLDERS',
  ],
  [
    'us-4',
    '83(b) Election Resolution',
    'Stock',
    'US',
    'Resolution documenting Section 83(b) election for restricted stock',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'us-5',
    'Registered Agent Change Resolution',
    'Filings',
    'US',
    'Resolution to change registered agent',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'us-6',
    'Beneficial Ownership Report Resolution',
    'Filings',
    'US',
    'Resolution authorizing BOI report filing with FinCEN',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'us-7',
    'Stock Purchase Agreement',
    'Stock',
    'US',
    'Agreement for purchase of corporation stock',
    'STOCK PURCHASE AGREEMENT',
  ],
  [
    'us-8',
    'Qualified Small Business Stock Resolution',
    'Stock',
    'US',
    'Resolution certifying QSBS status under IRC Section 1202',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'uk-1',
    'Board Minutes (UK Companies Act)',
    'Minutes',
    'UK',
    'Board minutes compliant with UK Companies Act 2006',
    'MINUTES OF A MEETING OF THE BOARD OF DIRECTORS',
  ],
  [
    'uk-2',
    'Written Resolution (UK)',
    'Resolutions',
    'UK',
    'Written resolution procedure under Companies Act 2006',
    'WRITTEN RESOLUTION OF [COMPANY NAME] LIMITED',
  ],
  [
    'uk-3',
    'AP01 Director Appointment Cover',
    'Appointments',
    'UK',
    'Cover resolution for Companies House AP01 filing',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'uk-4',
    'TM01 Director Termination Cover',
    'Resignations',
    'UK',
    'Cover resolution for Companies House TM01 filing',
    "NOTIFICATION OF DIRECTOR'S RESIGNATION/REMOVAL",
  ],
  [
    'uk-5',
    'Confirmation Statement Resolution (CS01)',
    'Filings',
    'UK',
    'Resolution approving annual confirmation statement',
    'RESOLUTION OF THE BOARD OF DIRECTORS',
  ],
  [
    'uk-6',
    'SH01 Allotment of Shares Resolution',
    'Stock',
    'UK',
    'Resolution for allotment of shares and SH01 filing',
    'RESOLUTIONS OF THE BOARD OF DIRECTORS',
  ],
  [
    'uk-7',
    'PSC Notification',
    'Compliance',
    'UK',
    'Person with Significant Control notification and register update',
    'PERSONS WITH SIGNIFICANT CONTROL (PSC) NOTIFICATION',
  ],
  [
    'uk-8',
    'Dividend Voucher (UK)',
    'Financial',
    'UK',
    'UK dividend voucher with tax credit information',
    'DIVIDEND VOUCHER',
  ],
  [
    'eu-1',
    'Shareholders Resolution (EU)',
    'Resolutions',
    'EU',
    'General shareholders resolution for EU companies',
    'RESOLUTION OF THE SHAREHOLDERS',
  ],
  [
    'eu-2',
    'Management Board Resolution (EU)',
    'Resolutions',
    'EU',
    'Resolution for companies with management board structure',
    'RESOLUTION OF THE MANAGEMENT BOARD',
  ],
  [
    'eu-3',
    'Supervisory Board Resolution (EU)',
    'Resolutions',
    'EU',
    'Resolution for supervisory board (two-tier board structure)',
    'RESOLUTION OF THE SUPERVISORY BOARD',
  ],
  [
    'eu-4',
    'UBO Register Declaration',
    'Compliance',
    'EU',
    'Ultimate Beneficial Owner register filing (EU AML Directive)',
    'DECLARATION OF ULTIMATE BENEFICIAL OWNERS',
  ],
  [
    'eu-5',
    'Trade Register Amendment',
    'Filings',
    'EU',
    'Notification of changes to commercial/trade register',
    'NOTIFICATION TO TRADE/COMMERCIAL REGISTER',
  ],
  [
    'eu-6',
    'Annual Accounts Approval (EU)',
    'Financial',
    'EU',
    'Resolution approving annual accounts for filing',
    'RESOLUTION ON ADOPTION OF ANNUAL ACCOUNTS',
  ],
  [
    'eu-7',
    'Power of Attorney (EU)',
    'Compliance',
    'EU',
    'General power of attorney / Prokura for EU company',
    'POWER OF ATTORNEY / PROKURA',
  ],
  [
    'eu-8',
    'VAT Registration Resolution',
    'Compliance',
    'EU',
    'Resolution authorizing VAT registration',
    'RESOLUTION OF THE MANAGEMENT BOARD',
  ],
];

// Every upper-case placeholder that the bodies may use; each stands in at least one body.
const PLACEHOLDERS = [
  '[100% / PERCENTAGE]',
  '[20XX/XX]',
  '[ADDRESS]',
  '[ADDRESS, COUNTRY]',
  '[ADOPTED/REJECTED]',
  '[AGENDA ITEM]',
  '[AMOUNT]',
  '[ANNUAL/SPECIAL]',
  '[APPOINTMENT/REMUNERATION OF MANAGEMENT BOARD]',
  '[APPROVAL DATE]',
  '[BANK NAME]',
  '[BESCHLUSS DES AUFSICHTSRATS / BESLUIT VAN DE RAAD VAN COMMISSARISSEN]',
  '[BESCHLUSS DES VORSTANDS / DÉCISION DU DIRECTOIRE / BESLUIT VAN DE DIRECTIE]',
  '[BN]',
  '[BOARD OF DIRECTORS / SHAREHOLDERS]',
  '[BUYER NAME]',
  '[CITY]',
  '[CLASS]',
  '[COMPANY NAME]',
  '[COMPANY NUMBER]',
  '[CORP NUMBER]',
  '[CORPORATE SEAL]',
  '[CORPORATION NAME]',
  '[CORPORATION NUMBER]',
  '[COUNTRY]',
  '[DATE]',
  '[DATE/TIME]',
  '[DE FILE NUMBER]',
  '[DETAILS]',
  '[DIRECTOR NAME]',
  '[DIRECTOR/OFFICER]',
  '[DOB]',
  '[EFFECTIVE DATE]',
  '[END DATE]',
  '[END TIME]',
  '[FESTSTELLUNG DES JAHRESABSCHLUSSES / VASTSTELLING JAARREKENING / APPROBATION DES COMPTES ANNUELS]',
  '[FISCAL YEAR END]',
  '[FMV]',
  '[FULL LEGAL NAME]',
  '[FULL NAME]',
  '[FULL RESIDENTIAL ADDRESS]',
  '[GENERAL/LIMITED]',
  '[GESELLSCHAFTERBESCHLUSS / DÉCISION DES ASSOCIÉS / BESLUIT VAN AANDEELHOUDERS]',
  '[HANDELSREGISTER / KAMER VAN KOOPHANDEL / REGISTRE DU COMMERCE]',
  '[LOCATION]',
  '[MEETING DATE]',
  '[MEETING TIME]',
  '[NAME]',
  '[NAME 1]',
  '[NAME 2]',
  '[NAME 3]',
  '[NATIONALITY]',
  '[NEW NAME]',
  '[NEW PSC / CHANGE TO PSC / CESSATION OF PSC]',
  '[NOTARIZATION CLAUSE IF REQUIRED]',
  '[NOTARIZATION IF REQUIRED]',
  '[NOTARIZATION IF REQUIRED BY LOCAL LAW]',
  '[NUMBER]',
  '[OCCUPATION]',
  '[PAR VALUE]',
  '[PAYMENT DATE]',
  '[PERCENTAGE]',
  '[POSITION]',
  '[POSTAL CODE]',
  '[PRICE]',
  '[PROVINCE]',
  '[PROVINCE NAME]',
  '[PROXY DEADLINE]',
  '[RECIPIENT NAME]',
  '[RECORD DATE]',
  '[RESIGNATION DATE]',
  '[REVIEW DATE]',
  '[SELLER NAME]',
  '[SHAREHOLDER NAME]',
  '[START DATE]',
  '[START TIME]',
  '[STATE]',
  '[SUBSCRIBER NAME]',
  '[TIME]',
  '[TITLE]',
  '[TOTAL]',
  '[UBO-REGISTER / REGISTRE DES BÉNÉFICIAIRES EFFECTIFS / RBO]',
  '[VOLLMACHT / VOLMACHT / PROCURATION]',
  '[X]',
  '[XX]',
  '[XX-XXXXXXX]',
  '[Y]',
  '[YEAR]',
];

const ids = (list: readonly DocumentTemplate[]) => list.map((template) => template.id);
const group = (prefix: string) => Array.from({ length: 8 }, (_, i) => `${prefix}-${i + 1}`);

describe('the template library', () => {
  it('holds the 40 templates in library order with their names, categories and jurisdictions', () => {
    expect(
      DOCUMENT_TEMPLATES.map((t) => [
        t.id,
        t.name,
        t.category,
        t.jurisdiction,
        t.description,
        t.content.split('\n')[0],
      ]),
    ).toEqual(LIBRARY);
    expect(new Set(ids(DOCUMENT_TEMPLATES)).size).toBe(40);
    expect(new Set(DOCUMENT_TEMPLATES.map((t) => t.name)).size).toBe(40);

    const counts: Record<string, number> = {};
    for (const t of DOCUMENT_TEMPLATES) counts[t.category] = (counts[t.category] ?? 0) + 1;
    expect(counts).toEqual({
      Resolutions: 9,
      Filings: 7,
      Compliance: 7,
      Stock: 6,
      Appointments: 3,
      Financial: 3,
      Minutes: 2,
      Resignations: 2,
      Notices: 1,
    });
  });

  it('selects the universal templates, then those of the exact jurisdiction code', () => {
    const universal = group('universal');
    expect(ids(getTemplatesForJurisdiction())).toEqual(universal);
    expect(ids(getTemplatesForJurisdiction(null))).toEqual(universal);
    expect(ids(getTemplatesForJurisdiction(''))).toEqual(universal);
    for (const [code, prefix] of [
      ['CA', 'ca'],
      ['US', 'us'],
      ['UK', 'uk'],
      ['EU', 'eu'],
    ]) {
      expect(ids(getTemplatesForJurisdiction(code))).toEqual([...universal, ...group(prefix)]);
    }
    for (const other of ['ca', 'Ca', 'ALL', 'GB', ' CA']) {
      expect(ids(getTemplatesForJurisdiction(other))).toEqual(universal);
    }
  });

  it('writes every body as clean plain text that names the date to fill in', () => {
    for (const { id, content } of DOCUMENT_TEMPLATES) {
      const where = `body of ${id}`;
      expect(content.length, where).toBeGreaterThanOrEqual(833);
      expect(content.length, where).toBeLessThanOrEqual(1733);
      expect(content, where).not.toMatch(/[\r\t]/);
      expect(content, where).toBe(content.trim());
      expect(
        content.split('\n').filter((line) => line !== line.trimEnd()),
        where,
      ).toEqual([]);
      expect(content, where).toContain('[DATE]');
      expect(content, where).not.toContain('\n\n\n\n');
      // Signature lines and the blanks of the transfer form only.
      for (const run of content.match(/_+/g) ?? []) expect([31, 23, 16], where).toContain(run.length);
    }
  });

  it('uses each listed upper-case placeholder somewhere and no other', () => {
    const all = DOCUMENT_TEMPLATES.map((t) => t.content).join('\n');
    expect(PLACEHOLDERS.filter((p) => !all.includes(p))).toEqual([]);
    const innermost = new Set(all.match(/\[[^[\]]*\]/g));
    const unlisted = [...innermost].filter((p) => p !== '[ ]' && !/[a-z]/.test(p) && !PLACEHOLDERS.includes(p));
    expect(unlisted).toEqual([]);
  });

  it('carries the currency of each jurisdiction', () => {
    for (const { id, jurisdiction, content } of DOCUMENT_TEMPLATES) {
      const foreign = jurisdiction === 'UK' ? /[$€]/ : jurisdiction === 'EU' ? /[$£]/ : /[£€]/;
      expect(content, id).not.toMatch(foreign);
    }
  });
});
