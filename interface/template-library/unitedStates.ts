// Templates for United States corporations: Delaware law, the Internal Revenue Code and the
// Corporate Transparency Act.
import { SIGNATURE_LINE as S, type DocumentTemplate } from './types';

const WRITTEN_CONSENT = `UNANIMOUS WRITTEN CONSENT OF THE BOARD OF DIRECTORS
OF [CORPORATION NAME]
(a Delaware corporation)

DATE: [DATE]

The undersigned, being all of the members of the Board of Directors of [CORPORATION NAME], a Delaware corporation (the "Corporation"), acting pursuant to Section 141(f) of the Delaware General Corporation Law and the Bylaws of the Corporation, hereby waive all notice and adopt the following resolutions by unanimous written consent in lieu of a meeting:

WHEREAS, [state the background of the action to be approved]; and

WHEREAS, the Board has determined that the action is advisable and in the best interests of the Corporation and its stockholders;

NOW, THEREFORE, BE IT RESOLVED:

1. That [describe the action being approved] is hereby approved and adopted.

2. That [describe any further action being approved].

RESOLVED FURTHER, that the officers of the Corporation are authorized and directed to execute all documents and to take all actions necessary to carry out the foregoing resolutions.

This written consent shall be filed with the minutes of the proceedings of the Board. It may be executed in counterparts and by electronic signature, which together shall constitute one instrument, and is effective as of the date first written above.


${S}
[Director Name]


${S}
[Director Name]`;

const FRANCHISE_TAX = `RESOLUTION OF THE BOARD OF DIRECTORS
OF [CORPORATION NAME]
Delaware File Number: [DE FILE NUMBER]

DATE: [DATE]

WHEREAS, the Corporation is required under the Delaware General Corporation Law to file an Annual Franchise Tax Report and to pay its franchise tax to the Delaware Division of Corporations on or before March 1 of each year; and

WHEREAS, the officers have calculated the franchise tax for the year [YEAR] under the following method:
[ ] Authorized Shares Method
[ ] Assumed Par Value Capital Method

NOW, THEREFORE, BE IT RESOLVED:

1. That the Annual Franchise Tax Report of the Corporation for the year [YEAR] is approved.

2. That payment of the franchise tax in the amount of $[AMOUNT], together with the annual report filing fee, is authorized.

3. That the Corporation's registered agent, and its principal place of business at [ADDRESS], are confirmed for the report.

RESOLVED FURTHER, that the officers of the Corporation are authorized to file the report and to make the payment on behalf of the Corporation.


${S}
Secretary`;

const S_CORPORATION_ELECTION = `UNANIMOUS CONSENT OF SHAREHOLDERS
OF [CORPORATION NAME]
EIN: [XX-XXXXXXX]

DATE: [DATE]

The undersigned, being all of the shareholders of [CORPORATION NAME] (the "Corporation"), hereby consent to the following:

WHEREAS, the Corporation meets the requirements of a small business corporation under Section 1361 of the Internal Revenue Code, including having no more than 100 shareholders and only one class of stock; and

WHEREAS, the shareholders consider it advisable that the Corporation elect to be treated as an S corporation under Subchapter S of the Internal Revenue Code;

NOW, THEREFORE, BE IT RESOLVED:

1. That the Corporation elect to be taxed as an S corporation under Section 1362(a) of the Internal Revenue Code, effective for the tax year beginning [EFFECTIVE DATE].

2. That the officers are authorized to prepare, sign and file IRS Form 2553, Election by a Small Business Corporation, within the time required.

3. That each shareholder consents to the election, as shown by the signatures below.

SHAREHOLDERS:
- [Shareholder Name]: [Number] shares ([PERCENTAGE]%)
- [Shareholder Name]: [Number] shares ([PERCENTAGE]%)
[Repeat for each shareholder]
[Total: [Number] shares ([Percentage]%)]

RESOLVED FURTHER, that the officers are authorized to take all actions necessary to maintain the Corporation's S corporation status.


${S}
[Shareholder Name]


${S}
[Shareholder Name]`;

const SECTION_83B = `RESOLUTION OF THE BOARD OF DIRECTORS
SECTION 83(b) ELECTION

[CORPORATION NAME]

DATE: [DATE]

WHEREAS, the Corporation has issued [NUMBER] shares of restricted common stock to [NAME] (the "Recipient") at a purchase price of $[PRICE] per share, subject to a vesting schedule and a repurchase right in favor of the Corporation; and

WHEREAS, the fair market value of the shares at the time of transfer was $[FMV] per share, and the Recipient intends to make an election under Section 83(b) of the Internal Revenue Code;

NOW, THEREFORE, BE IT RESOLVED:

1. That the Corporation acknowledges the Recipient's election under Section 83(b) of the Internal Revenue Code to include in gross income for the year of transfer the excess, if any, of the fair market value of the shares over the amount paid for them.

2. That the Corporation acknowledges that the election must be filed with the Internal Revenue Service within 30 days after the date of transfer, being no later than [DATE].

3. That the Secretary is directed to keep a copy of the filed election, with proof of its filing, in the records of the Corporation.

[Note: The Recipient should consult a tax adviser; the Corporation gives no tax advice.]

RESOLVED FURTHER, that the officers are authorized to provide the Recipient with any information reasonably required to complete the election.


${S}
Secretary`;

const REGISTERED_AGENT = `RESOLUTION OF THE BOARD OF DIRECTORS
OF [CORPORATION NAME]

DATE: [DATE]

WHEREAS, [CORPORATION NAME] (the "Corporation") currently maintains [Current Agent Name] as its registered agent in the State of [STATE]; and

WHEREAS, the Board of Directors has determined that it is in the best interests of the Corporation to change its registered agent and registered office;

NOW, THEREFORE, BE IT RESOLVED:

1. That [NAME], having an office at [ADDRESS], is appointed as the registered agent of the Corporation in the State of [STATE], effective [EFFECTIVE DATE].

2. That the registered office of the Corporation in that state is changed to the address of the new registered agent.

3. That the officers are authorized to file a certificate of change of registered agent, or the equivalent form, with the Secretary of State of [STATE] and to pay all fees required.

4. That the officers are directed to notify the former registered agent of the change.

RESOLVED FURTHER, that the officers of the Corporation are authorized to execute all documents and to take all actions necessary to carry out these resolutions.


${S}
Secretary`;

const BENEFICIAL_OWNERSHIP = `RESOLUTION OF THE BOARD OF DIRECTORS
BENEFICIAL OWNERSHIP INFORMATION REPORT

[CORPORATION NAME]

DATE: [DATE]

WHEREAS, the Corporate Transparency Act requires a reporting company to file a Beneficial Ownership Information (BOI) report with the Financial Crimes Enforcement Network (FinCEN), unless an exemption applies; and

WHEREAS, the Board has reviewed the ownership and control of [CORPORATION NAME] (the "Corporation") and identified its beneficial owners;

NOW, THEREFORE, BE IT RESOLVED:

1. That the Corporation file its BOI report with FinCEN, listing the following beneficial owners:
   (a) Full legal name: [FULL LEGAL NAME]
   (b) Date of birth: [DOB]
   (c) Residential address: [FULL RESIDENTIAL ADDRESS]
   (d) Identifying document: [Passport / Driver's License] No. [NUMBER]
   [Repeat for each beneficial owner]

2. That [NAME], [TITLE], is authorized to file the report on behalf of the Corporation and to certify that its contents are true, correct and complete.

3. That the officers shall file an updated report within 30 days after any change to the reported information.

4. That the Board shall review the beneficial ownership information on [REVIEW DATE] and at least once a year.

[Note: Confirm the current FinCEN reporting requirements and exemptions before filing.]

RESOLVED FURTHER, that the officers are authorized to take all actions necessary to comply with the Corporate Transparency Act.


${S}
Secretary`;

const STOCK_PURCHASE = `STOCK PURCHASE AGREEMENT
SHARES OF CAPITAL STOCK

[CORPORATION NAME]

DATE: [DATE]

This Stock Purchase Agreement (the "Agreement") is entered into between [SELLER NAME] (the "Seller") and [BUYER NAME] (the "Buyer") concerning shares of [CORPORATION NAME], a [STATE] corporation (the "Corporation").

1. SALE OF SHARES
The Seller agrees to sell, and the Buyer agrees to buy, [NUMBER] shares of [CLASS] stock of the Corporation (the "Shares").

2. PURCHASE PRICE
The purchase price is $[PRICE] per share, for a total of $[TOTAL], payable at closing by [wire transfer / certified check].

3. CLOSING
The closing shall take place on [EFFECTIVE DATE], when the Seller shall deliver the certificate for the Shares, duly endorsed for transfer, against payment of the purchase price.

4. REPRESENTATIONS OF THE SELLER
The Seller represents that the Seller owns the Shares free of all liens and encumbrances and has full authority to sell them.

5. REPRESENTATIONS OF THE BUYER
The Buyer represents that the Buyer is acquiring the Shares for investment and not with a view to distribution, and understands that the Shares have not been registered under the Securities Act of 1933 and are sold in reliance on an exemption from registration, including Regulation D where applicable.

6. RESTRICTIONS
The transfer is subject to [DETAILS] and to any restrictions in the Corporation's certificate of incorporation, its bylaws or any stockholders agreement.

7. GOVERNING LAW
This Agreement is governed by the laws of the State of [STATE].


${S}
[SELLER NAME], Seller


${S}
[BUYER NAME], Buyer`;

const QSBS = `RESOLUTION OF THE BOARD OF DIRECTORS
QUALIFIED SMALL BUSINESS STOCK

[CORPORATION NAME]

DATE: [DATE]

WHEREAS, Section 1202 of the Internal Revenue Code allows non-corporate holders of qualified small business stock ("QSBS") to exclude all or part of the gain on its sale, subject to the holding period and the other conditions of that section; and

WHEREAS, the Corporation has been asked to certify the status of its stock as QSBS;

NOW, THEREFORE, BE IT RESOLVED:

1. That the Board, based on the records of the Corporation, certifies that:
   (a) the Corporation is a domestic C corporation;
   (b) the aggregate gross assets of the Corporation did not exceed $[AMOUNT], the limit of Section 1202(d), at any time before and immediately after the issuance of the stock on [DATE];
   (c) at least 80% of the assets of the Corporation, by value, are used in the active conduct of one or more qualified trades or businesses; and
   (d) the [NUMBER] shares were acquired by the holder at original issue in exchange for money, property or services.

2. That the Secretary is directed to keep in the records of the Corporation the balance sheets and other documents supporting this certification.

3. That the officers are authorized to provide statements of QSBS status to stockholders on request.

[Note: This certification is not tax advice; holders should consult their own tax advisers.]

RESOLVED FURTHER, that the officers of the Corporation are authorized to take all actions necessary to carry out this resolution.


${S}
Secretary`;

export const US_TEMPLATES: readonly DocumentTemplate[] = Object.freeze([
  {
    id: 'us-1',
    name: 'Unanimous Written Consent (Delaware)',
    category: 'Resolutions',
    description: 'Written consent in lieu of meeting under Delaware law',
    jurisdiction: 'US',
    content: WRITTEN_CONSENT,
  },
  {
    id: 'us-2',
    name: 'Delaware Annual Franchise Tax Resolution',
    category: 'Filings',
    description: 'Resolution authorizing payment of Delaware franchise tax',
    jurisdiction: 'US',
    content: FRANCHISE_TAX,
  },
  {
    id: 'us-3',
    name: 'S-Corporation Election Resolution',
    category: 'Compliance',
    description: 'Resolution to elect S-Corporation tax status with IRS',
    jurisdiction: 'US',
    content: S_CORPORATION_ELECTION,
  },
  {
    id: 'us-4',
    name: '83(b) Election Resolution',
    category: 'Stock',
    description: 'Resolution documenting Section 83(b) election for restricted stock',
    jurisdiction: 'US',
    content: SECTION_83B,
  },
  {
    id: 'us-5',
    name: 'Registered Agent Change Resolution',
    category: 'Filings',
    description: 'Resolution to change registered agent',
    jurisdiction: 'US',
    content: REGISTERED_AGENT,
  },
  {
    id: 'us-6',
    name: 'Beneficial Ownership Report Resolution',
    category: 'Filings',
    description: 'Resolution authorizing BOI report filing with FinCEN',
    jurisdiction: 'US',
    content: BENEFICIAL_OWNERSHIP,
  },
  {
    id: 'us-7',
    name: 'Stock Purchase Agreement',
    category: 'Stock',
    description: 'Agreement for purchase of corporation stock',
    jurisdiction: 'US',
    content: STOCK_PURCHASE,
  },
  {
    id: 'us-8',
    name: 'Qualified Small Business Stock Resolution',
    category: 'Stock',
    description: 'Resolution certifying QSBS status under IRC Section 1202',
    jurisdiction: 'US',
    content: QSBS,
  },
]);
