// Templates for corporations governed by the Canada Business Corporations Act or a
// provincial act, with the filings made to Corporations Canada and the CRA.
import { SIGNATURE_LINE as S, type DocumentTemplate } from './types';

const DIRECTORS_RESOLUTION = `RESOLUTION OF THE DIRECTORS
OF [CORPORATION NAME]
(the "Corporation")
A corporation governed by the Canada Business Corporations Act

DATE: [DATE]

The undersigned, being all of the directors of the Corporation, hereby consent to and adopt the following resolution in writing pursuant to subsection 117(1) of the Canada Business Corporations Act:

BE IT RESOLVED THAT:

1. [Describe the matter being approved].

2. [Describe any further matter being approved].

3. Any director or officer of the Corporation is authorized to sign all documents and do all things necessary to give effect to this resolution.

This resolution may be signed in counterparts and delivered electronically, and each counterpart shall be deemed an original. The foregoing resolution is passed by all of the directors of the Corporation entitled to vote on it.


${S}
[Director Name]


${S}
[Director Name]


${S}
[Director Name]`;

const CONSENT_TO_ACT = `CONSENT TO ACT AS DIRECTOR
OF [CORPORATION NAME]
Corporation Number: [CORPORATION NUMBER]

DATE: [DATE]

TO: [CORPORATION NAME] (the "Corporation")
AND TO: The directors of the Corporation

I, [FULL NAME], residing at [FULL RESIDENTIAL ADDRESS], [PROVINCE], hereby consent to act as a director of the Corporation, effective [EFFECTIVE DATE], pursuant to subsection 106(9) of the Canada Business Corporations Act or the corresponding provision of the applicable provincial act.

I confirm that:
[ ] I am at least 18 years of age.
[ ] I have not been found by a court to be incapable of managing my own affairs.
[ ] I am not an undischarged bankrupt.
[ ] I am a resident Canadian within the meaning of the Act.
[ ] I am not a resident Canadian.

I will inform the Corporation within 15 days of any change in my residential address, so that the Corporation can update its register of directors.

This consent remains in effect until I resign or am removed from office.


${S}
[Director Name]`;

const ANNUAL_RETURN = `RESOLUTION OF THE DIRECTORS
OF [CORPORATION NAME]
Corporation Number: [CORP NUMBER]

DATE: [DATE]

WHEREAS, the Corporation is required under section 263 of the Canada Business Corporations Act to file an annual return with Corporations Canada within 60 days after the anniversary date of its incorporation; and

WHEREAS, the directors have reviewed the information to be contained in the annual return for the year [YEAR];

NOW, THEREFORE, BE IT RESOLVED:

1. That the annual return of the Corporation for the year [YEAR] be approved in the form presented to the directors.

2. That [DIRECTOR NAME] is authorized to certify and file the annual return with Corporations Canada and to pay the prescribed filing fee of $[AMOUNT].

3. That the information in the annual return concerning the registered office, the directors and the individuals with significant control is confirmed as accurate as of [DATE].

RESOLVED FURTHER, that any director or officer is authorized to take all steps necessary to keep the Corporation in good standing.


${S}
[Director Name]


${S}
[Director Name]`;

const EXTRA_PROVINCIAL = `RESOLUTION OF THE DIRECTORS
OF [CORPORATION NAME]
(the "Corporation")

DATE: [DATE]

WHEREAS, the Corporation carries on or intends to carry on business in one or more Canadian provinces other than its home jurisdiction; and

WHEREAS, the laws of those provinces require the Corporation to register as an extra-provincial corporation before carrying on business there;

NOW, THEREFORE, BE IT RESOLVED:

1. That the Corporation register as an extra-provincial corporation in the following province(s):
[ ] Ontario
[ ] Quebec
[ ] British Columbia
[ ] Alberta
[ ] Other: [PROVINCE NAME]

2. That the Corporation appoint [NAME] of [ADDRESS], [CITY], [PROVINCE] [POSTAL CODE] as its agent or attorney for service in each such province, where required.

3. That any director or officer is authorized to sign and file the registration statements, to pay the prescribed fees and to file the annual returns required by each provincial registry.

RESOLVED FURTHER, that the directors are authorized to do all things necessary to keep each extra-provincial registration in good standing.


${S}
[Director Name]


${S}
[Director Name]`;

const ARTICLES_OF_AMENDMENT = `SPECIAL RESOLUTION OF THE SHAREHOLDERS
OF [CORPORATION NAME]
Corporation Number: [CORPORATION NUMBER]

DATE: [DATE]

WHEREAS, the shareholders of the Corporation consider it advisable to amend the articles of the Corporation pursuant to section 173 of the Canada Business Corporations Act;

BE IT RESOLVED THAT:

1. The articles of the Corporation be amended as follows:
[ ] To change the name of the Corporation to [NEW NAME]
[ ] To create a new class of shares designated as [CLASS] shares
[ ] To change the maximum number of shares the Corporation is authorized to issue
[ ] To change the restrictions on the transfer of shares
[ ] Other: [Specify]

2. Any director or officer of the Corporation is authorized to sign and deliver Articles of Amendment (Form 4) to the Director appointed under the Act at Corporations Canada, together with the prescribed fee.

3. The directors may revoke this special resolution before it is acted upon, without further approval of the shareholders.

The foregoing special resolution is passed by [all of the shareholders / not less than two-thirds of the votes cast by the shareholders] entitled to vote on it.

RESOLVED FURTHER, that the amendment shall take effect on the date shown in the certificate of amendment issued by Corporations Canada.


${S}
[Shareholder Name]


${S}
[Shareholder Name]`;

const GST_HST_REGISTRATION = `RESOLUTION OF THE DIRECTORS
OF [CORPORATION NAME]
Business Number: [BN]

DATE: [DATE]

WHEREAS, the Corporation makes or expects to make taxable supplies in Canada, and its worldwide taxable supplies [exceed / are expected to exceed] the small supplier threshold of $30,000 over four consecutive calendar quarters; and

WHEREAS, the directors consider it advisable that the Corporation register for the goods and services tax and harmonized sales tax (GST/HST) with the Canada Revenue Agency (CRA);

NOW, THEREFORE, BE IT RESOLVED:

1. That the Corporation register for a GST/HST account with the CRA under its Business Number, effective [EFFECTIVE DATE].

2. That the Corporation adopt the following reporting period:
[ ] Monthly
[ ] Quarterly
[ ] Annual

3. That [NAME], [TITLE], is authorized to act as the Corporation's representative with the CRA for GST/HST matters, to sign and file returns and to remit amounts owing.

RESOLVED FURTHER, that the officers are authorized to keep books and records in accordance with the Excise Tax Act.


${S}
[Director Name]


${S}
[Director Name]`;

const T2_FILING = `RESOLUTION OF THE DIRECTORS
OF [CORPORATION NAME]
Business Number: [BN]

DATE: [DATE]

WHEREAS, the Corporation is required to file a T2 Corporation Income Tax Return with the Canada Revenue Agency (CRA) within six months after the end of each taxation year; and

WHEREAS, the financial statements of the Corporation for the taxation year ended [FISCAL YEAR END] have been prepared and presented to the directors;

NOW, THEREFORE, BE IT RESOLVED:

1. That the financial statements of the Corporation for the taxation year ended [FISCAL YEAR END] are approved.

2. That the T2 Corporation Income Tax Return for that taxation year, together with its schedules and the GIFI, is approved for filing with the CRA.

3. That any balance of tax owing, estimated at $[AMOUNT], be paid to the Receiver General for Canada by the balance-due date.

4. That [NAME], [TITLE], is authorized to sign the return on behalf of the Corporation.

RESOLVED FURTHER, that any director or officer is authorized to respond to CRA enquiries and to file any election or schedule required in connection with the return.


${S}
[Director Name]


${S}
[Director Name]`;

const SHARE_CERTIFICATE = `SHARE CERTIFICATE
OF [CORPORATION NAME]
Incorporated under the Canada Business Corporations Act

Certificate Number: [NUMBER]
Number of Shares: [NUMBER]
Class: [CLASS]

DATE: [DATE]

THIS IS TO CERTIFY THAT [SHAREHOLDER NAME] of [ADDRESS] is the registered holder of [NUMBER] fully paid and non-assessable [CLASS] shares in the capital of [CORPORATION NAME] (the "Corporation").

The shares represented by this certificate are subject to the restrictions on transfer set out in the articles of the Corporation, and no shares may be transferred without the approval of the directors.

The Corporation will furnish to the holder, on demand and without charge, a full copy of the text of the rights, privileges, restrictions and conditions attached to each class of shares authorized to be issued.

IN WITNESS WHEREOF the Corporation has caused this certificate to be signed by its duly authorized officers.

[CORPORATE SEAL]


${S}
President


${S}
Secretary

${'\u2500'.repeat(41)}
TRANSFER FORM

FOR VALUE RECEIVED, the undersigned transfers unto ${'_'.repeat(23)} the number of ${'_'.repeat(23)} shares represented by this certificate, and irrevocably appoints the Secretary of the Corporation as attorney to transfer the shares on the books of the Corporation.

Dated: ${'_'.repeat(16)}


${S}
Signature of Shareholder`;

export const CANADA_TEMPLATES: readonly DocumentTemplate[] = Object.freeze([
  {
    id: 'ca-1',
    name: 'CBCA Directors Resolution',
    category: 'Resolutions',
    description: 'Directors resolution compliant with Canada Business Corporations Act',
    jurisdiction: 'CA',
    content: DIRECTORS_RESOLUTION,
  },
  {
    id: 'ca-2',
    name: 'Director Consent to Act (Canada)',
    category: 'Appointments',
    description: 'Consent form for new directors under CBCA or provincial acts',
    jurisdiction: 'CA',
    content: CONSENT_TO_ACT,
  },
  {
    id: 'ca-3',
    name: 'Annual Return Resolution (Canada)',
    category: 'Filings',
    description: 'Resolution authorizing filing of annual return with Corporations Canada',
    jurisdiction: 'CA',
    content: ANNUAL_RETURN,
  },
  {
    id: 'ca-4',
    name: 'Extra-Provincial Registration Resolution',
    category: 'Filings',
    description: 'Resolution to register corporation in additional Canadian provinces',
    jurisdiction: 'CA',
    content: EXTRA_PROVINCIAL,
  },
  {
    id: 'ca-5',
    name: 'Articles of Amendment Resolution',
    category: 'Resolutions',
    description: 'Resolution to amend articles of incorporation (CBCA)',
    jurisdiction: 'CA',
    content: ARTICLES_OF_AMENDMENT,
  },
  {
    id: 'ca-6',
    name: 'GST/HST Registration Resolution',
    category: 'Compliance',
    description: 'Resolution authorizing GST/HST registration with CRA',
    jurisdiction: 'CA',
    content: GST_HST_REGISTRATION,
  },
  {
    id: 'ca-7',
    name: 'T2 Corporate Tax Filing Resolution',
    category: 'Compliance',
    description: 'Resolution approving corporate tax return filing',
    jurisdiction: 'CA',
    content: T2_FILING,
  },
  {
    id: 'ca-8',
    name: 'Share Certificate (Canada)',
    category: 'Stock',
    description: 'Canadian share certificate format',
    jurisdiction: 'CA',
    content: SHARE_CERTIFICATE,
  },
]);
