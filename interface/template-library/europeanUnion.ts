// Templates for companies in European Union member states: one- and two-tier boards, the
// commercial and beneficial-ownership registers, and VAT. The bracketed lines under the
// headings give the local names of the document in German, Dutch or French.
import { SIGNATURE_LINE as S, type DocumentTemplate } from './types';

const SHAREHOLDERS_RESOLUTION = `RESOLUTION OF THE SHAREHOLDERS
[GESELLSCHAFTERBESCHLUSS / DÉCISION DES ASSOCIÉS / BESLUIT VAN AANDEELHOUDERS]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

The undersigned shareholders of [COMPANY NAME] (the "Company"), together holding [100% / PERCENTAGE] of the share capital of the Company, hereby waive all formalities and periods for convening a general meeting and adopt the following resolution(s) [in writing / at a general meeting held on [DATE]]:

WHEREAS, [state the background of the resolution];

BE IT RESOLVED THAT:

1. [State the first resolution].

2. [State the second resolution].

3. The management is instructed and authorised to carry out these resolutions and to make any filing with the commercial register that they require.

The resolutions were adopted by [unanimous vote / a majority of [Percentage]% of the votes cast], in accordance with the articles of association and the applicable national company law.

[NOTARIZATION IF REQUIRED BY LOCAL LAW]

SHAREHOLDERS:


${S}
[Shareholder Name], holding [Number] shares


${S}
[Shareholder Name], holding [Number] shares`;

const MANAGEMENT_BOARD_RESOLUTION = `RESOLUTION OF THE MANAGEMENT BOARD
[BESCHLUSS DES VORSTANDS / DÉCISION DU DIRECTOIRE / BESLUIT VAN DE DIRECTIE]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

The members of the Management Board of [COMPANY NAME] (the "Company"), acting in accordance with the articles of association and the rules of procedure of the Management Board, hereby adopt the following resolution [at a meeting held on [DATE] / by written procedure]:

WHEREAS, [state the background of the resolution];

BE IT RESOLVED THAT:

1. [State the decision of the Management Board].

2. [State any further decision].

3. [Where required by the articles:] The consent of the Supervisory Board to this resolution be requested.

Members present: [NAME 1], [NAME 2], [NAME 3]
Votes in favour: [Number]
Votes against: [Number]
Abstentions: [Number]

RESOLVED FURTHER, that [NAME], Managing Director, is authorised to represent the Company in carrying out this resolution and to sign all documents required.


${S}
Managing Director


${S}
Member of the Management Board`;

const SUPERVISORY_BOARD_RESOLUTION = `RESOLUTION OF THE SUPERVISORY BOARD
[BESCHLUSS DES AUFSICHTSRATS / BESLUIT VAN DE RAAD VAN COMMISSARISSEN]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

The Supervisory Board of [COMPANY NAME] (the "Company"), acting under the articles of association and its rules of procedure, with a quorum present, hereby adopts the following resolution concerning: [APPOINTMENT/REMUNERATION OF MANAGEMENT BOARD]

WHEREAS, [state the background of the resolution];

BE IT RESOLVED THAT:

1. [NAME] is [appointed / reappointed] as a member of the Management Board for a term from [START DATE] to [END DATE].

2. The remuneration of that member of the Management Board is set as follows:
   (a) Fixed annual salary: €[AMOUNT]
   (b) Variable remuneration: up to [Percentage]% of the fixed salary, subject to targets set by the Supervisory Board
   (c) Other benefits: [Specify]

3. The decision of the Management Board of [APPROVAL DATE] on [DETAILS] is approved, where the articles require the consent of the Supervisory Board.

RESOLVED FURTHER, that the Chair of the Supervisory Board is authorised to sign the service agreement and all related documents on behalf of the Company.


${S}
Chair of the Supervisory Board


${S}
Member of the Supervisory Board`;

const UBO_DECLARATION = `DECLARATION OF ULTIMATE BENEFICIAL OWNERS
[UBO-REGISTER / REGISTRE DES BÉNÉFICIAIRES EFFECTIFS / RBO]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

Pursuant to the European Union anti-money-laundering directive (Directive (EU) 2015/849, as amended) and the national law implementing it, the management of [COMPANY NAME] (the "Company") declares the following ultimate beneficial owners, being the natural persons who ultimately own or control more than 25% of the shares or voting rights, or otherwise exercise control over the Company:

BENEFICIAL OWNER 1
- Full name: [FULL NAME]
- Date of birth: [DOB]
- Nationality: [NATIONALITY]
- Residential address: [ADDRESS, COUNTRY]
- Nature and extent of interest: [PERCENTAGE]% of the [shares / voting rights]
[Repeat for each beneficial owner]

Type of control:
[ ] Direct ownership
[ ] Indirect ownership through [Specify]
[ ] Control by other means
[ ] No natural person identified: senior managing official registered instead

The management confirms that this information is adequate, accurate and current, and undertakes to notify the register of any change within the period required by national law.


${S}
Managing Director`;

const TRADE_REGISTER_AMENDMENT = `NOTIFICATION TO TRADE/COMMERCIAL REGISTER
[HANDELSREGISTER / KAMER VAN KOOPHANDEL / REGISTRE DU COMMERCE]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

To: [Name of the Register / Registry Court]

The undersigned, being the [Managing Director / Member of the Management Board] of [COMPANY NAME] (the "Company") with authority to represent the Company, hereby notifies the following changes for entry in the commercial register:

[ ] Change of company name to: [NEW NAME]
[ ] Change of registered office to: [ADDRESS]
[ ] Appointment of managing director: [FULL NAME], born [DOB]
[ ] Removal of managing director: [FULL NAME]
[ ] Change of share capital to: €[AMOUNT]
[ ] Amendment of the articles of association: [DETAILS]
[ ] Other: [Specify]

Effective date of the change: [EFFECTIVE DATE]

The following documents are enclosed:
- [Shareholders resolution dated [DATE]]
- [Updated articles of association, where applicable]
- [List of shareholders, where applicable]

The undersigned confirms that the notified facts are true and complete.

[NOTARIZATION CLAUSE IF REQUIRED]


${S}
Managing Director`;

const ANNUAL_ACCOUNTS = `RESOLUTION ON ADOPTION OF ANNUAL ACCOUNTS
[FESTSTELLUNG DES JAHRESABSCHLUSSES / VASTSTELLING JAARREKENING / APPROBATION DES COMPTES ANNUELS]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

The shareholders of [COMPANY NAME] (the "Company"), [at the annual general meeting held on [MEETING DATE] / by written resolution], hereby adopt the following resolutions:

WHEREAS, the management has prepared the annual accounts of the Company for the financial year ended [FISCAL YEAR END], comprising the balance sheet, the profit and loss account and the notes, together with the management report; and

WHEREAS, [the annual accounts have been audited by [Name of Auditor], who issued an unqualified opinion / the Company is exempt from a statutory audit];

BE IT RESOLVED THAT:

1. The annual accounts for the financial year ended [FISCAL YEAR END], showing a [profit/loss] of €[AMOUNT], are adopted as presented.

2. The result for the year is allocated as follows:
   (a) Transfer to the legal reserve: €[AMOUNT]
   (b) Distribution to the shareholders as dividend: €[AMOUNT]
   (c) Carried forward to the next financial year: €[AMOUNT]

3. The members of the management are granted discharge for their management during the financial year.

4. The management is instructed to file the adopted annual accounts with the commercial register within the period required by national law, following their approval on [APPROVAL DATE].

RESOLVED FURTHER, that the management is authorised to carry out all formalities needed to give effect to these resolutions.


${S}
[Shareholder Name]


${S}
[Shareholder Name]`;

const POWER_OF_ATTORNEY = `POWER OF ATTORNEY / PROKURA
[VOLLMACHT / VOLMACHT / PROCURATION]

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

[COMPANY NAME] (the "Company"), represented by its managing director(s) [NAME], hereby grants a [GENERAL/LIMITED] power of attorney to:

Name: [RECIPIENT NAME]
Date of birth: [DOB]
Address: [ADDRESS, COUNTRY]

(the "Attorney")

SCOPE OF AUTHORITY
The Attorney is authorised to represent the Company [alone / jointly with a managing director or another authorised signatory] in the following matters:
[ ] All judicial and extrajudicial acts in the ordinary course of business (Prokura, where available under national law)
[ ] Signing contracts up to a value of €[AMOUNT] per transaction
[ ] Representing the Company before tax authorities and public bodies
[ ] Opening and operating bank accounts
[ ] Other: [Specify]

LIMITATIONS
The Attorney may not sell or encumber real property, nor grant sub-powers, unless expressly authorised in writing.

DURATION
This power of attorney is valid from [START DATE] to [END DATE], unless revoked earlier in writing. Where registration in the commercial register is required, the Company shall apply for it without delay.

[NOTARIZATION IF REQUIRED]


${S}
Managing Director`;

const VAT_REGISTRATION = `RESOLUTION OF THE MANAGEMENT BOARD
VAT REGISTRATION

[COMPANY NAME]
Registration Number: [NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]

WHEREAS, [COMPANY NAME] (the "Company") makes or intends to make taxable supplies of goods or services in [COUNTRY]; and

WHEREAS, under Council Directive 2006/112/EC on the common system of value added tax (the VAT Directive) and the national law implementing it, the Company is required or entitled to register for VAT in that Member State;

BE IT RESOLVED THAT:

1. The Company shall apply for registration for value added tax with the tax authority of [COUNTRY], effective [EFFECTIVE DATE].

2. The Company shall apply for:
[ ] A domestic VAT identification number
[ ] Registration under the One-Stop Shop (OSS) scheme for distance sales within the EU
[ ] Validation of its VAT number for intra-Community transactions (VIES)

3. The expected annual turnover subject to VAT is €[AMOUNT].

4. [NAME], [TITLE], is appointed as the person responsible for VAT compliance, including periodic VAT returns, recapitulative statements and record keeping.

5. [If the Company has no establishment in that country:] A fiscal representative shall be appointed where national law requires it.

RESOLVED FURTHER, that the Management Board is authorised to sign and submit all applications, declarations and returns required for the VAT registration.


${S}
Managing Director


${S}
Member of the Management Board`;

export const EU_TEMPLATES: readonly DocumentTemplate[] = Object.freeze([
  {
    id: 'eu-1',
    name: 'Shareholders Resolution (EU)',
    category: 'Resolutions',
    description: 'General shareholders resolution for EU companies',
    jurisdiction: 'EU',
    content: SHAREHOLDERS_RESOLUTION,
  },
  {
    id: 'eu-2',
    name: 'Management Board Resolution (EU)',
    category: 'Resolutions',
    description: 'Resolution for companies with management board structure',
    jurisdiction: 'EU',
    content: MANAGEMENT_BOARD_RESOLUTION,
  },
  {
    id: 'eu-3',
    name: 'Supervisory Board Resolution (EU)',
    category: 'Resolutions',
    description: 'Resolution for supervisory board (two-tier board structure)',
    jurisdiction: 'EU',
    content: SUPERVISORY_BOARD_RESOLUTION,
  },
  {
    id: 'eu-4',
    name: 'UBO Register Declaration',
    category: 'Compliance',
    description: 'Ultimate Beneficial Owner register filing (EU AML Directive)',
    jurisdiction: 'EU',
    content: UBO_DECLARATION,
  },
  {
    id: 'eu-5',
    name: 'Trade Register Amendment',
    category: 'Filings',
    description: 'Notification of changes to commercial/trade register',
    jurisdiction: 'EU',
    content: TRADE_REGISTER_AMENDMENT,
  },
  {
    id: 'eu-6',
    name: 'Annual Accounts Approval (EU)',
    category: 'Financial',
    description: 'Resolution approving annual accounts for filing',
    jurisdiction: 'EU',
    content: ANNUAL_ACCOUNTS,
  },
  {
    id: 'eu-7',
    name: 'Power of Attorney (EU)',
    category: 'Compliance',
    description: 'General power of attorney / Prokura for EU company',
    jurisdiction: 'EU',
    content: POWER_OF_ATTORNEY,
  },
  {
    id: 'eu-8',
    name: 'VAT Registration Resolution',
    category: 'Compliance',
    description: 'Resolution authorizing VAT registration',
    jurisdiction: 'EU',
    content: VAT_REGISTRATION,
  },
]);
